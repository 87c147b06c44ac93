/*
 * Checks that a Value survives the trip to property list XML and back, and that values or text the
 * format cannot hold are refused. Failure shows in the return value: toXML gives an empty
 * optional, fromXML and readFile a none Value, writeFile false, while the reason goes to the
 * string passed by pointer. The round trips feed the output of toXML straight into fromXML and
 * compare the result with what went in. The tests share no state, and the one that touches the
 * disk works in a temporary folder of its own.
 */
#include "platform/base/PropertyList.h"

#include "TemporaryDirectory.h"
#include "platform/base/FileSystem.h"

#include <cmath>
#include <gtest/gtest.h>

using qx::PropertyList;
using qx::Value;

TEST(PropertyList, RoundTripKeepsTypesOrderAndAwkwardText)
{
    // The integer at index 1 of "alpha" is -(2^53 + 1), which a double cannot hold exactly, so
    // reading integers by way of a double would change it.
    Value original = Value::dictionary({
        { "zeta", "审批 & <流程> \"quoted\"" },
        { "alpha", Value::array({ 1, -9007199254740993LL, 2.5, 3.0, true, false, Value::array(), Value::dictionary() }) },
        { "lines", "a\r\nb\tc\n" },
        { "", "empty key" },
        { "emoji😀", "😀" },
    });
    std::string error;
    std::optional<std::string> xml = PropertyList::toXML(original, &error);
    ASSERT_TRUE(xml) << error;
    Value back = PropertyList::fromXML(*xml, &error);
    ASSERT_FALSE(back.isNone()) << error << "\n" << *xml;
    EXPECT_EQ(back, original);
    // Key order is compared on its own, so the test does not depend on == taking the order into
    // account.
    EXPECT_EQ(back.keys(), original.keys());
    EXPECT_TRUE(back["alpha"].at(3).isDouble()) << "a whole real must stay a real";
    EXPECT_TRUE(back["alpha"].at(1).isInteger());
    EXPECT_EQ(back["alpha"].at(1).asInteger(), -9007199254740993LL);
}

TEST(PropertyList, ReadsElementsWrittenByOtherTools)
{
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>CFBundleIdentifier</key>
    <string>com.chenglan.qxbpm</string>
    <key>count</key> <integer> 42 </integer>
    <key>ratio</key><real>-1.5e3</real>
    <key>when</key><date>2026-01-01T00:00:00Z</date>
    <key>blob</key><data>
        AAEC
        /w==
    </data>
    <key>cdata</key><string><![CDATA[a<b]]></string>
    <key>nothing</key><string/>
</dict>
</plist>)";
    std::string error;
    Value value = PropertyList::fromXML(xml, &error);
    ASSERT_TRUE(value.isDictionary()) << error;
    EXPECT_EQ(value["CFBundleIdentifier"].asString(), "com.chenglan.qxbpm");
    // The spaces around 42 inside the element must not make the number invalid.
    EXPECT_EQ(value["count"].asInteger(), 42);
    EXPECT_EQ(value["ratio"].asDouble(), -1500.0);
    EXPECT_EQ(value["when"].asString(), "2026-01-01T00:00:00Z");
    // The base64 text is broken over two indented lines: AAEC gives 00 01 02 and /w== gives FF.
    // The expected string needs its explicit length of 4, because its first byte is NUL and would
    // otherwise end it at once.
    EXPECT_EQ(value["blob"].asString(), std::string("\x00\x01\x02\xFF", 4));
    EXPECT_EQ(value["cdata"].asString(), "a<b");
    EXPECT_EQ(value["nothing"].asString(), "");
}

TEST(PropertyList, MalformedListsAreReportedNotGuessed)
{
    // Among the documents are a key without a value, a value without a key, a number with trailing
    // letters, an integer above the 64-bit maximum of 9223372036854775807, a plist with no value
    // and one with two.
    const char* cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><integer>12abc</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><real>fast</real></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><unknown/></plist>",
        "<plist></plist>",
        "<plist><true/><false/></plist>",
        "<html><body/></html>",
        "<plist><array><string>unclosed</array></plist>",
        R"(<!DOCTYPE plist [<!ENTITY x SYSTEM "file:///etc/passwd">]><plist><string>&x;</string></plist>)",
    };
    for (const char* xml : cases) {
        // Declared inside the loop so that a message left by one document cannot satisfy the check
        // for the next.
        std::string error;
        Value value = PropertyList::fromXML(xml, &error);
        if (value.isString()) {
            // An entity that is not expanded may read as nothing; it must never read the file.
            EXPECT_EQ(value.asString().find("root:"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(value.isNone()) << xml;
        EXPECT_FALSE(error.empty()) << xml;
    }
}

TEST(PropertyList, ValuesAPropertyListCannotCarry)
{
    std::string error;
    EXPECT_FALSE(PropertyList::toXML(Value::null(), &error));
    // A null inside an array fails the whole conversion; dropping it would move the 2 from index 2
    // to index 1. In a dictionary no position is lost, so there the entry is left out instead.
    EXPECT_FALSE(PropertyList::toXML(Value::array({ 1, Value::null(), 2 }), &error));
    // XML 1.0 has no way to write the control character 07, and the byte FF in the next case never
    // occurs in valid UTF-8.
    EXPECT_FALSE(PropertyList::toXML(Value("bell\x07"), &error));
    EXPECT_FALSE(PropertyList::toXML(Value("bad\xFF"), &error));
    EXPECT_FALSE(error.empty());

    // A null in a dictionary is a missing key.
    Value dictionary = Value::dictionary({ { "a", 1 }, { "gone", Value::null() } });
    Value back = PropertyList::fromXML(*PropertyList::toXML(dictionary));
    EXPECT_EQ(back.keys(), std::vector<std::string> { "a" });

    Value numbers = PropertyList::fromXML(*PropertyList::toXML(Value::array({ NAN, INFINITY, -INFINITY })));
    // NaN is unequal even to itself, so it needs isnan, while the infinities can be compared
    // directly.
    EXPECT_TRUE(std::isnan(numbers.at(0).asDouble()));
    EXPECT_EQ(numbers.at(1).asDouble(), INFINITY);
    EXPECT_EQ(numbers.at(2).asDouble(), -INFINITY);
}

TEST(PropertyList, FilesAreWrittenWholeOrNotAtAll)
{
    TemporaryDirectory folder;
    std::string path = folder / "prefs.plist";
    ASSERT_TRUE(PropertyList::writeFile(path, Value::dictionary({ { "k", "v" } })));
    EXPECT_EQ(PropertyList::readFile(path)["k"].asString(), "v");

    std::string error;
    // The null in the array makes this write fail, and the value stored by the first write must
    // still be readable afterwards.
    EXPECT_FALSE(PropertyList::writeFile(path, Value::array({ Value::null() }), &error));
    EXPECT_EQ(PropertyList::readFile(path)["k"].asString(), "v");

    // Puts broken XML on disk without going through PropertyList, which would not produce it, so
    // that readFile meets a parse error and has to name the path in its message.
    ASSERT_TRUE(qx::FileSystem::writeAtomically(path, "<plist><dict>"));
    error.clear();
    EXPECT_TRUE(PropertyList::readFile(path, &error).isNone());
    EXPECT_NE(error.find(path), std::string::npos) << error;
}
