// The call, text-message and mail addresses built from server text: escaped so that the text can
// only ever be one number or one address, and absent when there is nothing to reach.

#include "foundation/QXContactLinks.h"

#include <gtest/gtest.h>

using qx::Value;

// Blanks and line ends are dropped from a number but escaped in a mail address, so " 021" becomes
// "021" in one and "%20021" at the start of the other. "@" is escaped for a number and kept for
// mail. A percent sign is itself escaped, so "100%25" becomes "100%2525" and is not taken as
// already escaped.
TEST(QXContactLinksTest, NumbersAndAddressesBecomeOneEscapedAddressOrNone)
{
    struct Case {
        const char* name;
        Value value;
        std::optional<std::string> telephone;
        // In a mail link "?", "&", "=" and "," are escaped; left bare they would start header
        // fields or separate recipients.
        std::optional<std::string> mail;
    } cases[] = {
        { "plain", Value("13812345678"), "tel:13812345678", "mailto:13812345678" },
        { "number value", Value(13812345678LL), "tel:13812345678", "mailto:13812345678" },
        { "grouping blanks", Value(" 021 6888\t1234 "), "tel:02168881234", "mailto:021%206888%091234" },
        { "international", Value("+86-138-1234-5678"), "tel:+86-138-1234-5678", "mailto:+86-138-1234-5678" },
        { "extension and pause", Value("6888#12,3"), "tel:6888%2312%2C3", "mailto:6888%2312%2C3" },
        { "mail with plus", Value("zhou.ting+support@qxdemo.example.com"), "tel:zhou.ting+support%40qxdemo.example.com",
            "mailto:zhou.ting+support@qxdemo.example.com" },
        { "added header", Value("a@b.cn?cc=x@y.cn&body=hi"), "tel:a%40b.cn%3Fcc%3Dx%40y.cn%26body%3Dhi", "mailto:a@b.cn%3Fcc%3Dx@y.cn%26body%3Dhi" },
        { "second recipient", Value("a@b.cn,x@y.cn"), "tel:a%40b.cn%2Cx%40y.cn", "mailto:a@b.cn%2Cx@y.cn" },
        { "line break", Value("a@b.cn\r\nBcc: x@y.cn"), "tel:a%40b.cnBcc%3Ax%40y.cn", "mailto:a@b.cn%0D%0ABcc%3A%20x@y.cn" },
        { "non-ASCII", Value("王磊@例子.中国"), "tel:%E7%8E%8B%E7%A3%8A%40%E4%BE%8B%E5%AD%90.%E4%B8%AD%E5%9B%BD",
            "mailto:%E7%8E%8B%E7%A3%8A@%E4%BE%8B%E5%AD%90.%E4%B8%AD%E5%9B%BD" },
        { "percent", Value("100%25"), "tel:100%2525", "mailto:100%2525" },
        { "none", Value(), std::nullopt, std::nullopt },
        { "null", Value::null(), std::nullopt, std::nullopt },
        { "empty", Value(""), std::nullopt, std::nullopt },
        { "blanks only", Value(" \t "), std::nullopt, std::nullopt },
        { "dictionary", Value::dictionary({ { "a", 1 } }), std::nullopt, std::nullopt },
    };
    // An empty optional means that no link is made, which covers missing, null and blank values as
    // well as a dictionary.
    for (auto& c : cases) {
        EXPECT_EQ(QXContactLinks::telephoneLink(c.value), c.telephone) << c.name;
        // The text-message link is expected to be the telephone link under another scheme.
        // Dropping the four characters of "tel:" leaves the escaped number, so a change in the
        // escaping of one has to be made in the other.
        std::optional<std::string> sms = c.telephone ? std::optional<std::string>("sms:" + c.telephone->substr(4)) : std::nullopt;
        EXPECT_EQ(QXContactLinks::textMessageLink(c.value), sms) << c.name;
        EXPECT_EQ(QXContactLinks::mailLink(c.value), c.mail) << c.name;
    }
}
