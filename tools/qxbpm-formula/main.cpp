// Evaluates one formula and prints the text form of its result, for trying formulas by hand and
// for scripted checks. Dates are read in the time zone that TZ names.
//
//   qxbpm-formula 'EXPRESSION'
//   qxbpm-formula --help
//
// Prints the result (numbers as the evaluator prints them, booleans as 1 or 0, texts without their
// quotes) and exits 0, or prints "error: " and the error's message and exits 1.

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    // The usage names the program, not the path it was started by.
    const char* name = "qxbpm-formula";
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s 'EXPRESSION'\n", name);
        return 2;
    }
    // No formula starts with these, so they ask for the usage rather than being evaluated.
    if (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::printf("usage: %s 'EXPRESSION'\n"
                    "Evaluates the formula and prints its result (numbers as the evaluator prints them,\n"
                    "booleans as 1 or 0, texts without their quotes), or \"error: \" and the message.\n"
                    "Dates are read in the time zone that TZ names.\n",
            name);
        return 0;
    }
    try {
        std::string result = FormulaEngine::textForm(FormulaEngine::eval(std::string_view(argv[1])));
        std::printf("%s\n", result.c_str());
        return 0;
    } catch (const FormulaError& error) {
        std::printf("error: %s\n", error.message().c_str());
        return 1;
    }
}
