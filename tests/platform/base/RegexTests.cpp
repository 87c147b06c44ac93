/*
 * Exercises Regex from compiling a pattern to matching, replacing and escaping, on text that mixes
 * ASCII, Chinese, emoji and invalid bytes. A pattern is compiled when the object is built, and a
 * bad one leaves an object that can still be called but finds nothing. Matches report their groups
 * in bytes and in UTF-16 units, both counted in the text as it was passed in. The last test runs
 * patterns that backtrack heavily and expects the search to give up in bounded time and say so
 * through a flag.
 */
#include "platform/base/Regex.h"
#include "tests/ProcessorTime.h"

#include <gtest/gtest.h>

#include <chrono>

using qx::Regex;

TEST(Regex, BadPatternsGiveAnErrorInsteadOfMatching)
{
    // The list covers unclosed groups and brackets, a repeat whose minimum exceeds its maximum, a
    // star with nothing to repeat, a lone backslash and a byte that is not UTF-8.
    for (const char* pattern : { "(", "[a-", "a{2,1}", "*", "\\", "(?<name", "\xFF" }) {
        Regex regex(pattern);
        EXPECT_FALSE(regex.isValid()) << pattern;
        EXPECT_FALSE(regex.errorMessage().empty()) << pattern;
        EXPECT_FALSE(regex.firstMatch("anything"));
        EXPECT_TRUE(regex.allMatches("anything").empty());
        EXPECT_FALSE(regex.matchesWhole(""));
        std::string error;
        // With no usable pattern the text comes back unchanged, so a caller that ignores the error
        // loses nothing.
        EXPECT_EQ(regex.replaceAll("keep", "x", &error), "keep");
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(Regex("").isValid());
}

TEST(Regex, OptionsChangeWhatMatches)
{
    // The first three options are tried on the same pattern and text with and without the option,
    // so a different count can only come from it. For "12\n34", plain ^ and $ hold only at the
    // ends of the text and \d cannot cross the newline, giving 0; MultiLine lets both lines match,
    // giving 2.
    struct Case {
        const char* pattern;
        Regex::Options options;
        const char* text;
        size_t matches;
    } cases[] = {
        { "abc", Regex::None, "ABC abc", 1 },
        { "abc", Regex::CaseInsensitive, "ABC abc", 2 },
        { "^\\d+$", Regex::None, "12\n34", 0 },
        { "^\\d+$", Regex::MultiLine, "12\n34", 2 },
        { "a.b", Regex::None, "a\nb", 0 },
        { "a.b", Regex::DotMatchesAll, "a\nb", 1 },
        { "审批", Regex::None, "审批流程审批", 2 },
        { "x*", Regex::None, "ab", 3 }, // empty matches at every position, the end included
    };
    for (const Case& test : cases)
        EXPECT_EQ(Regex(test.pattern, test.options).numberOfMatches(test.text), test.matches) << test.pattern;
}

TEST(Regex, MatchesGiveByteAndUTF16RangesOfEveryGroup)
{
    Regex regex("(\\p{Han}+)(😀)?(\\d+)");
    const std::string text = "x金额😀120, 数量7";
    auto matches = regex.allMatches(text);
    ASSERT_EQ(matches.size(), 2u);

    const auto& first = matches[0];
    // Range 0 is the whole match and the three groups follow, hence 4.
    ASSERT_EQ(first.numberOfRanges(), 4u);
    EXPECT_EQ(first.text(), "金额😀120");
    EXPECT_EQ(first.text(1), "金额");
    EXPECT_EQ(first.text(2), "😀");
    EXPECT_EQ(first.text(3), "120");
    // The match starts after the one-byte x. In bytes it is 3 + 3 + 4 + 3 = 13 long; in UTF-16
    // units it is 2 + 2 + 3 = 7, the emoji taking two. The digits therefore start at unit 1 + 2 +
    // 2 = 5.
    EXPECT_EQ(first.range(0).byteLocation, 1u);
    EXPECT_EQ(first.range(0).byteLength, 13u);
    EXPECT_EQ(first.range(0).utf16Location, 1u);
    EXPECT_EQ(first.range(0).utf16Length, 7u);
    EXPECT_EQ(first.range(3).utf16Location, 5u);

    const auto& second = matches[1];
    EXPECT_EQ(second.text(1), "数量");
    // The emoji group is optional and took no part here, so its range is marked as not found and
    // its text is empty. An index past the last group, such as 9 below, is answered the same way.
    EXPECT_FALSE(second.range(2).found);
    EXPECT_EQ(second.text(2), "");
    EXPECT_EQ(second.range(0).utf16Location, 10u);
    EXPECT_EQ(second.range(0).byteLocation, text.find("数量"));
    EXPECT_FALSE(second.range(9).found);

    // Starting at offset 5 must not report a remainder of the first match, so the next one found
    // is 数量7. A start beyond the end of the text finds nothing.
    auto later = regex.firstMatch(text, 5);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->text(), "数量7");
    EXPECT_FALSE(regex.firstMatch(text, text.size() + 1));
}

TEST(Regex, WholeTextMatchAndInvalidUTF8Input)
{
    Regex phone("1[3-9]\\d{9}");
    EXPECT_TRUE(phone.matchesWhole("13812345678"));
    // The pattern takes 1 + 1 + 9 = 11 digits. This text has 12, so a match exists inside it but
    // does not cover it.
    EXPECT_FALSE(phone.matchesWhole("138123456789"));
    EXPECT_FALSE(phone.matchesWhole(" 13812345678"));
    EXPECT_TRUE(phone.matchesAnywhere(" 13812345678"));

    // A bad byte reads as one replacement character and does not disturb the offsets after it.
    Regex digits("\\d+");
    // The literal is split because a hex escape takes every hex digit that follows, and 42 would
    // become part of it.
    auto match = digits.firstMatch("a\xFF" "42");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->text(), "42");
    EXPECT_EQ(match->range().byteLocation, 2u);
    EXPECT_EQ(match->range().utf16Location, 2u);
}

TEST(Regex, ReplaceAllWithGroupTemplates)
{
    EXPECT_EQ(Regex("(\\d{4})-(\\d{2})").replaceAll("2026-01 至 2026-12", "$2/$1"), "01/2026 至 12/2026");
    EXPECT_EQ(Regex("\\s+").replaceAll("  a  b ", ""), "ab");
    // The backslash makes the dollar sign literal instead of the start of a group reference.
    EXPECT_EQ(Regex("元").replaceAll("100元", "\\$"), "100$");

    std::string error;
    // The pattern has only one group, so $2 refers to nothing: the call reports an error and
    // returns the text as it was.
    EXPECT_EQ(Regex("(a)").replaceAll("aa", "$2", &error), "aa");
    EXPECT_FALSE(error.empty());
}

TEST(Regex, EscapedTextMatchesItselfLiterally)
{
    const char* texts[] = { "a.b*c", "(1+2)=3?", "[x]{y}^$|\\", "价格 $100.00", "C:\\temp\\", "-#&~" };
    for (const char* text : texts) {
        Regex regex(Regex::escapedPattern(text));
        ASSERT_TRUE(regex.isValid()) << text << " " << regex.errorMessage();
        EXPECT_TRUE(regex.matchesWhole(text)) << text;
        // Escaping for a template is separate from escaping for a pattern: here the dollar signs
        // and backslashes in the text must come through a replacement unchanged.
        EXPECT_EQ(Regex("X").replaceAll("X", Regex::escapedTemplate(text)), text);
    }
    EXPECT_FALSE(Regex(Regex::escapedPattern("a.c")).matchesAnywhere("abc"));
}

TEST(Regex, CatastrophicBacktrackingStopsAtTheMatchLimits)
{
    // The final "!" makes the match fail only at the end, after which the engine tries other ways
    // to divide the run; 31 letters can be split into groups in 2^30 ways.
    std::string hostile = std::string(31, 'a') + "!";
    struct Case {
        const char* pattern;
        std::string text;
    };
    // Exponential backtracking, and a recursion deep enough for the stack limit.
    for (auto c : { Case { "^(a+)+$", hostile }, Case { "^(a|aa)+$", std::string(60, 'a') + "!" },
             Case { "^(?:(a)|b)*$", std::string(4 << 20, 'a') + "!" } }) {
        SCOPED_TRACE(c.pattern);
        Regex regex(c.pattern);
        ASSERT_TRUE(regex.isValid());
        qx::testing::ThreadProcessorTimer started;
        bool hitLimit = false;
        // A search that gave up returns false just as a plain mismatch does; only the flag tells
        // them apart.
        EXPECT_FALSE(regex.matchesAnywhere(c.text, &hitLimit));
        EXPECT_FALSE(regex.matchesWhole(c.text));
        EXPECT_EQ(regex.numberOfMatches(c.text), 0u);
        EXPECT_EQ(regex.replaceAll(c.text, "x"), c.text);
        // The bound covers the four calls above together, not each one.
        EXPECT_LT(started.seconds(), 10);
        EXPECT_TRUE(hitLimit);
    }
    // Starts as true so that the call has to clear it. Without the "!" the same pattern matches at
    // the first attempt, so no limit is reached.
    bool hitLimit = true;
    EXPECT_TRUE(Regex("^(a+)+$").matchesWhole(std::string(31, 'a'), &hitLimit));
    EXPECT_FALSE(hitLimit);
}
