/*
 * Runs one table of texts through splitText and splitTextViews. The expected pieces must also join
 * back to the text, and there must be as many views as pieces, each lying inside the text's own
 * buffer.
 */
#include "platform/base/TextSplit.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    std::string text;
    std::string separator;
    std::vector<std::string> pieces;
};

TEST(TextSplit, PiecesKeepEmptyOnesAndJoinBackToTheText)
{
    // Matches are taken from the left without overlapping: "aXXXb" cut at "XX" gives "a" and "Xb",
    // not "aX" and "b". An empty separator cuts nothing.
    const SplitCase cases[] = {
        { "", ",", { "" } },
        { "a", ",", { "a" } },
        { "a,,b", ",", { "a", "", "b" } },
        { ",a,", ",", { "", "a", "" } },
        { "中国|上海|徐汇区||", "|", { "中国", "上海", "徐汇区", "", "" } },
        { "k#QX&#v#QX@#k2#QX&#", "#QX@#", { "k#QX&#v", "k2#QX&#" } },
        { "aXXXb", "XX", { "a", "Xb" } },
        { "abc", "", { "abc" } },
    };
    for (const auto& test : cases) {
        EXPECT_EQ(qx::splitText(test.text, test.separator), test.pieces) << test.text;
        std::string joined;
        for (size_t i = 0; i < test.pieces.size(); ++i)
            joined += (i ? test.separator : std::string()) + test.pieces[i];
        EXPECT_EQ(joined, test.text);
        auto views = qx::splitTextViews(test.text, test.separator);
        ASSERT_EQ(views.size(), test.pieces.size());
        for (auto view : views)
            EXPECT_TRUE(view.data() >= test.text.data() && view.data() + view.size() <= test.text.data() + test.text.size());
    }
}

} // namespace
