// qxbpm-weak-captures: refuses a lambda that captures a weak pointer and locks it in its own body.
//
// A callback that must not keep its owner alive is written with qx::weakLambda or qx::weakCallback
// (platform/runtime/WeakCallback.h), which lock the owner (or all of several owners), run the body with
// it while it lives and do nothing once it has gone, or with qx::weakOrNull, whose body runs every
// time with each owner or a null pointer. This program reads the C++ sources under the folders it is given and
// reports every lambda that does the same by hand: one that captures a name ("[weakSelf]",
// "[weak = weak_from_this()]", "[token, weakField]") and calls that name's lock() in its body. A
// lambda that captures everything ("[&]", "[=]") is left alone: it names no weak pointer of its own.
//
// Comments, string and character literals are read as blanks, so a capture in an example or a text
// is not taken for code. Each finding is printed as "file:line: error: ...", and the program exits 1
// when there is any.
//
// Lambdas not yet rewritten are named in a list given with --known: one "file count" a line, '#'
// starting a comment. A file may keep as many as its line says and no more; a file that has fewer
// is reported too, so that the list shrinks as they are rewritten and no new one takes the place of
// one that went.
//
//   qxbpm-weak-captures --root DIR [--known FILE] FOLDER...

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments and the insides of string and character literals made blanks; line breaks
// stay, so offsets and lines are those of the file.
std::string blankCommentsAndLiterals(const std::string& text)
{
    std::string out = text;
    size_t n = text.size();
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k) {
            if (out[k] != '\n')
                out[k] = ' ';
        }
    };
    size_t i = 0;
    while (i < n) {
        if (text.compare(i, 2, "//") == 0) {
            size_t end = text.find('\n', i);
            end = end == std::string::npos ? n : end;
            blank(i, end);
            i = end;
        } else if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (text.compare(i, 2, "R\"") == 0 && (i == 0 || !isWordCharacter(text[i - 1]))) {
            size_t open = text.find('(', i + 2);
            if (open == std::string::npos)
                break;
            // Appended piece by piece: ")" + a temporary inserts at its front, where g++ 12 at -O3
            // reports an overlapping copy that its inlining makes up (-Wrestrict).
            std::string closing = ")";
            closing.append(text, i + 2, open - i - 2).append("\"");
            size_t end = text.find(closing, open);
            end = end == std::string::npos ? n : end + closing.size();
            blank(i + 2, end - 1);
            i = end;
        } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))) {
            // A quote after a digit is a digit separator (1'000), not a character literal.
            char quote = text[i];
            size_t j = i + 1;
            while (j < n && text[j] != quote && text[j] != '\n') {
                if (text[j] == '\\')
                    ++j;
                ++j;
            }
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The offset of the bracket that closes the one at `at`, counting only brackets of its kind.
std::optional<size_t> closingOf(const std::string& code, size_t at, char open, char close)
{
    int depth = 0;
    for (size_t j = at; j < code.size(); ++j) {
        if (code[j] == open)
            ++depth;
        else if (code[j] == close && --depth == 0)
            return j;
    }
    return std::nullopt;
}

std::vector<std::string> splitTopLevel(const std::string& list)
{
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : list) {
        if (c == '(' || c == '[' || c == '{' || c == '<')
            ++depth;
        else if (c == ')' || c == ']' || c == '}' || c == '>')
            --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// The names a capture list captures by name: "weak", "&weak", "weak = init", "...pack" (not
// "this", "*this", "=" or "&").
std::vector<std::string> capturedNames(const std::string& list)
{
    static const std::regex named(R"(^\s*&?\s*(?:\.\.\.)?\s*([A-Za-z_]\w*)\s*(?:\.\.\.)?\s*(?:=[\s\S]*|\{[\s\S]*\}\s*)?$)");
    std::vector<std::string> names;
    for (auto& part : splitTopLevel(list)) {
        std::smatch match;
        if (std::regex_match(part, match, named) && match[1] != "this")
            names.push_back(match[1]);
    }
    return names;
}

struct Lambda {
    size_t start;
    std::string captures;
    size_t bodyOpen;
    size_t bodyClose;
};

size_t skipBlanks(const std::string& code, size_t at)
{
    while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at])))
        ++at;
    return at;
}

// Every lambda expression of the code: an opening square bracket where an expression may begin
// (not after a name, a closing bracket or parenthesis, which would make it a subscript), whose
// closing bracket is followed by a parameter list and the body, or the body itself.
std::vector<Lambda> lambdasOf(const std::string& code)
{
    static const std::regex specifiers(R"(^\s*(?:mutable\s*|constexpr\s*|noexcept\s*)*(?:->[^{;]*)?$)");
    std::vector<Lambda> found;
    for (size_t i = code.find('['); i != std::string::npos; i = code.find('[', i + 1)) {
        if (code.compare(i, 2, "[[") == 0) {
            ++i;
            continue;
        }
        size_t before = i;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1])))
            --before;
        if (before > 0) {
            char previous = code[before - 1];
            if (previous == ')' || previous == ']')
                continue;
            if (isWordCharacter(previous)) {
                size_t wordStart = before - 1;
                while (wordStart > 0 && isWordCharacter(code[wordStart - 1]))
                    --wordStart;
                std::string word = code.substr(wordStart, before - wordStart);
                if (word != "return" && word != "co_return" && word != "co_yield")
                    continue;
            }
        }
        auto close = closingOf(code, i, '[', ']');
        if (!close)
            continue;
        size_t at = skipBlanks(code, *close + 1);
        if (at < code.size() && code[at] == '(') {
            auto parameters = closingOf(code, at, '(', ')');
            if (!parameters)
                continue;
            at = *parameters + 1;
        }
        size_t body = code.find_first_of("{;", at);
        if (body == std::string::npos || code[body] != '{' || !std::regex_match(code.substr(at, body - at), specifiers))
            continue;
        auto bodyClose = closingOf(code, body, '{', '}');
        if (!bodyClose)
            continue;
        found.push_back({ i, code.substr(i + 1, *close - i - 1), body, *bodyClose });
    }
    return found;
}

size_t lineOf(const std::string& code, size_t offset)
{
    return static_cast<size_t>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) + 1;
}

bool isSourceFile(const fs::path& path)
{
    static const std::vector<std::string> extensions { ".h", ".hpp", ".cpp", ".cc", ".inc" };
    return std::find(extensions.begin(), extensions.end(), path.extension().string()) != extensions.end();
}

// The lambdas of one file that capture a weak pointer and lock it themselves, as "line name".
std::vector<std::pair<size_t, std::string>> weakCapturesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string code = blankCommentsAndLiterals(buffer.str());
    std::vector<std::pair<size_t, std::string>> found;
    for (auto& lambda : lambdasOf(code)) {
        std::string body = code.substr(lambda.bodyOpen, lambda.bodyClose - lambda.bodyOpen + 1);
        for (auto& name : capturedNames(lambda.captures)) {
            std::regex locked("\\b" + name + R"(\s*\.\s*lock\s*\(\s*\))");
            if (!std::regex_search(body, locked))
                continue;
            found.emplace_back(lineOf(code, lambda.start), name);
            break;
        }
    }
    return found;
}

// Reads "file count" lines; answers nothing when the file cannot be read or a line is not so.
std::optional<std::map<std::string, size_t>> readKnown(const fs::path& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::map<std::string, size_t> known;
    std::string line;
    size_t lineNumber = 0;
    static const std::regex entry(R"(^\s*(\S+)\s+(\d+)\s*$)");
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string text = line.substr(0, line.find('#'));
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::smatch match;
        if (!std::regex_match(text, match, entry)) {
            error = file.string() + ":" + std::to_string(lineNumber) + ": expected \"file count\"";
            return std::nullopt;
        }
        // The count's digits are whole by the pattern; one past what a count holds is a wrong line
        // too, never an exception that ends the check.
        std::string digits = match[2];
        size_t count = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), count).ec != std::errc()) {
            error = file.string() + ":" + std::to_string(lineNumber) + ": the count " + digits + " is too large";
            return std::nullopt;
        }
        known[match[1]] = count;
    }
    return known;
}

// The usage on standard error and status 2 for a line that does not read; on standard output and
// status 0 when it was asked for.
int usage(bool asked = false)
{
    (asked ? std::cout : std::cerr) << "usage: qxbpm-weak-captures --root DIR [--known FILE] FOLDER...\n";
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<fs::path> root;
    std::optional<fs::path> knownFile;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help")
            return usage(true);
        if (argument == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (argument == "--known" && i + 1 < argc)
            knownFile = argv[++i];
        else if (!argument.empty() && argument[0] != '-')
            folders.push_back(argument);
        else
            return usage();
    }
    if (!root || folders.empty())
        return usage();
    std::map<std::string, size_t> known;
    if (knownFile) {
        std::string error;
        auto read = readKnown(*knownFile, error);
        if (!read) {
            std::cerr << "qxbpm-weak-captures: " << error << "\n";
            return 2;
        }
        known = std::move(*read);
    }
    size_t files = 0;
    size_t findings = 0;
    size_t kept = 0;
    for (auto& folder : folders) {
        fs::path directory = *root / folder;
        if (!fs::is_directory(directory)) {
            std::cerr << "qxbpm-weak-captures: " << directory.string() << " is not a folder\n";
            return 2;
        }
        std::vector<fs::path> paths;
        for (auto& entry : fs::recursive_directory_iterator(directory)) {
            if (entry.is_regular_file() && isSourceFile(entry.path()))
                paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        for (auto& path : paths) {
            std::string name = fs::relative(path, *root).generic_string();
            auto found = weakCapturesOf(path);
            ++files;
            size_t allowed = 0;
            if (auto entry = known.find(name); entry != known.end()) {
                allowed = entry->second;
                known.erase(entry);
                if (found.size() < allowed) {
                    std::cout << name << ": error: " << found.size() << " lambda(s) lock a weak capture by hand, the list of known ones says "
                              << allowed << ": lower it\n";
                    ++findings;
                }
            }
            if (found.size() <= allowed) {
                kept += found.size();
                continue;
            }
            for (auto& [line, captured] : found) {
                std::cout << name << ":" << line << ": error: the lambda captures " << captured
                          << " and locks it itself; call back the owner with qx::weakLambda (one owner or several), qx::weakCallback or qx::weakOrNull\n";
            }
            findings += found.size();
        }
    }
    for (auto& [name, count] : known) {
        std::cout << name << ": error: the list of known ones names " << count << " lambda(s) in a file that has none\n";
        ++findings;
    }
    if (findings) {
        std::cout << "weak captures: " << findings << " finding(s)\n";
        return 1;
    }
    std::cout << "weak captures: " << files << " files, no new lambda locks a weak capture by hand (" << kept << " known)\n";
    return 0;
}
