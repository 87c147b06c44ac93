#pragma once

#include "platform/base/Value.h"

#include <optional>
#include <string>

// The addresses that hand a person's number or mail address to the phone's own applications: a
// call ("tel:"), a text message ("sms:") and a mail ("mailto:"). The number and the address come
// from the server, so they are percent-escaped byte by byte and can add nothing to the address (no
// second recipient, no mail header, no line of their own). A number or address that is missing,
// empty or only blanks gives no address at all, and the caller offers nothing.
class QXContactLinks {
public:
    QXContactLinks() = delete;

    // Blanks (and line breaks) in a number are dropped; everything but letters, digits and "+-."
    // is escaped.
    static std::optional<std::string> telephoneLink(const qx::Value& phoneNumber);
    static std::optional<std::string> textMessageLink(const qx::Value& phoneNumber);
    // Everything but letters, digits, "@" and "-._~+" is escaped, so "?", "&", "," and line breaks
    // cannot start headers or further recipients.
    static std::optional<std::string> mailLink(const qx::Value& eMailAddress);
};
