#pragma once

// The command line of a tool that logs on to a server: the log-on options every such tool takes,
// and the tool's own options, flags and words, each read the same way in every tool.

#include "platform/base/WholeNumber.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qxtools {

// --server URL --tenant T --user U --password P, which every such tool takes.
struct LogOnOptions {
    std::string server;
    std::string tenant;
    std::string user;
    std::string password;

    // The field that takes the value of a log-on option; null for any other option, which the
    // tool reads itself.
    std::string* field(const std::string& option)
    {
        if (option == "--server")
            return &server;
        if (option == "--tenant")
            return &tenant;
        if (option == "--user")
            return &user;
        if (option == "--password")
            return &password;
        return nullptr;
    }

    // A log-on may go without a password (a try-out account), never without the rest.
    bool isComplete() const { return !server.empty() && !tenant.empty() && !user.empty(); }
};

// The options, flags and words a tool takes besides the log-on, and what it asks of them together.
class CommandLine {
public:
    // Reads the values that follow the option; false refuses the command line.
    using Reader = std::function<bool(std::span<const std::string> values)>;

    // --NAME VALUE, the value kept as it is.
    CommandLine& option(std::string name, std::string& target)
    {
        return option(std::move(name), 1, [&target](std::span<const std::string> values) {
            target = values[0];
            return true;
        });
    }

    // --NAME VALUE..., `count` values that `read` checks and keeps.
    CommandLine& option(std::string name, size_t count, Reader read)
    {
        m_options.push_back({ std::move(name), count, std::move(read) });
        return *this;
    }

    // --NAME alone, which sets the flag.
    CommandLine& flag(std::string name, bool& target)
    {
        return option(std::move(name), 0, [&target](std::span<const std::string>) {
            target = true;
            return true;
        });
    }

    // The words that are no option, in their order; without it a word refuses the command line.
    CommandLine& words(std::vector<std::string>& target)
    {
        m_words = &target;
        return *this;
    }

    // What the tool asks of the whole line once it is read (the options it needs, the ones that
    // exclude each other, the meaning of its words); false refuses the command line.
    CommandLine& check(std::function<bool()> whole)
    {
        m_check = std::move(whole);
        return *this;
    }

    // Reads the arguments after the program's name into the log-on options and the tool's own.
    // False for an option nobody takes, an option without its values or with values its reader
    // refuses, a word where none is taken, a log-on that lacks the server, tenant or user, and a line the
    // tool's check refuses. "--help" where an option may stand asks for the usage: false, with
    // `helpAsked` set.
    bool read(int argc, char** argv, LogOnOptions& logOn, bool* helpAsked = nullptr) const
    {
        std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        for (size_t at = 0; at < arguments.size(); ++at) {
            const std::string& argument = arguments[at];
            if (argument == "--help" && !find(argument)) {
                if (helpAsked)
                    *helpAsked = true;
                return false;
            }
            if (auto* field = logOn.field(argument)) {
                if (at + 1 >= arguments.size())
                    return false;
                *field = arguments[++at];
                continue;
            }
            const Option* option = find(argument);
            if (!option) {
                if (!m_words || argument.rfind("--", 0) == 0)
                    return false;
                m_words->push_back(argument);
                continue;
            }
            if (arguments.size() - at - 1 < option->count)
                return false;
            std::span<const std::string> values(arguments.data() + at + 1, option->count);
            at += option->count;
            if (!option->read(values))
                return false;
        }
        return logOn.isComplete() && (!m_check || m_check());
    }

private:
    struct Option {
        std::string name;
        size_t count;
        Reader read;
    };

    const Option* find(const std::string& name) const
    {
        for (auto& option : m_options) {
            if (option.name == name)
                return &option;
        }
        return nullptr;
    }

    std::vector<Option> m_options;
    std::vector<std::string>* m_words { nullptr };
    std::function<bool()> m_check;
};

// A whole number of at least 1 in the decimal text (a page number): false for any other text ("1x",
// "+1", " 1") and for a number the target cannot hold.
template <typename Integer>
bool readPositive(const std::string& text, Integer& target)
{
    auto number = qx::wholeNumber<Integer>(text, 1, std::numeric_limits<Integer>::max());
    if (!number)
        return false;
    target = *number;
    return true;
}

} // namespace qxtools
