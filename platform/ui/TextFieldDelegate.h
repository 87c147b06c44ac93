#pragma once

#include "platform/ui/TextRange.h"

#include <string>

namespace qx {

class TextField;

// Every answer defaults to yes.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    // The range is in UTF-16 code units of the present text.
    virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

} // namespace qx
