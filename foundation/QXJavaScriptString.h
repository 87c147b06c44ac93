#pragma once

#include <string>
#include <string_view>

// Makes any text safe to stand inside a quoted string of a script that the app hands to a page:
// the report grid and chart pages and the workflow chart page. The pages put their arguments in
// single quotes and turn "@#@" back into an apostrophe, so an apostrophe travels as "@#@". A
// backslash and both quote characters are escaped, so no text can close the string it stands in;
// line breaks and the two Unicode line separators, which end a script line, become escapes; "</"
// becomes "<\/", so a text can never close the script element of a page that embeds it.
class QXJavaScriptString {
public:
    QXJavaScriptString() = delete;

    // The text ready to stand between quotes of a page script.
    static std::string escape(std::string_view text);
    // A whole string argument: the escaped text between single quotes.
    static std::string quoted(std::string_view text);
};
