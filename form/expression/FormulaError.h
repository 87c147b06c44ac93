#pragma once

#include <exception>
#include <string>

// The exception a malformed formula, or a computation without a finite result, raises. Every caller
// of FormulaEngine::eval catches it and goes on without the formula's result, so the message is for
// logs and tests, never for the user; every failure says why it failed.
class FormulaError : public std::exception {
public:
    explicit FormulaError(std::string message)
        : m_message(std::move(message))
    {
    }

    const std::string& message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
