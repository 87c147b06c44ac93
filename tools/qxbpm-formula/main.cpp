// Evaluates one formula and prints the text form of its result, for trying formulas by hand and
// for scripted checks. Dates are read in the time zone that TZ names.
//
//   qxbpm-formula [--] 'EXPRESSION'
//   qxbpm-formula --help
//
// Prints the result (numbers as the evaluator prints them, booleans as 1 or 0, texts without their
// quotes) and exits 0, or prints "error: " and the error's message and exits 1. An argument that
// starts with "--" and a letter is an option, and no other option than --help is taken: the usage on
// standard error and status 2. A formula that starts so ("--GetRoundValue(1.5)", which is
// GetRoundValue(1.5) negated twice) follows "--".

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The usage names the program, not the path it was started by.
constexpr const char* name = "qxbpm-formula";

// A word that starts with "--" and then a letter or nothing is an option; "--5" is a formula (5
// negated twice).
bool isOption(std::string_view argument)
{
    if (!argument.starts_with("--"))
        return false;
    if (argument.size() == 2)
        return true;
    char next = argument[2];
    return (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
}

int usage()
{
    std::fprintf(stderr, "usage: %s [--] 'EXPRESSION'\n", name);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string_view formula;
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::printf("usage: %s [--] 'EXPRESSION'\n"
                    "Evaluates the formula and prints its result (numbers as the evaluator prints them,\n"
                    "booleans as 1 or 0, texts without their quotes), or \"error: \" and the message.\n"
                    "A formula that starts with \"--\" and a letter follows \"--\".\n"
                    "Dates are read in the time zone that TZ names.\n",
            name);
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--")
        formula = argv[2];
    else if (argc == 2 && !isOption(argv[1]))
        formula = argv[1];
    else
        return usage();
    try {
        std::string result = FormulaEngine::textForm(FormulaEngine::eval(formula));
        std::printf("%s\n", result.c_str());
        return 0;
    } catch (const FormulaError& error) {
        std::printf("error: %s\n", error.message().c_str());
        return 1;
    }
}
