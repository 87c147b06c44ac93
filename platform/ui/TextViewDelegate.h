#pragma once

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TextRange.h"

#include <string>

namespace qx {

class TextView;

// Every answer defaults to yes.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) { }
    // The range is in UTF-16 code units; the return key arrives as the text "\n".
    virtual bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::string& replacement) { return true; }
    virtual void textViewDidChange(TextView&) { }
};

} // namespace qx
