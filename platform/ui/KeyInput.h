#pragma once

#include <string>

namespace qx {

// A responder that takes typed text: the window hands the keyboard's input to the first responder
// when it is one of these.
class KeyInput {
public:
    virtual ~KeyInput() = default;

    virtual void insertText(const std::string&) = 0;
    virtual void deleteBackward() = 0;
    // The keyboard's return key; a responder may refuse it while it is disabled.
    virtual void returnKeyPressed() = 0;
    virtual bool hasText() const = 0;
};

} // namespace qx
