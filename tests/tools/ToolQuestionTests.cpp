// A question the server layer asks in a command-line tool is always answered, so the operation that
// asked reaches its end; only a tool that goes ahead on the user's behalf agrees to it.

#include "net/QXServerNotices.h"
#include "tools/ToolSandbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct QuestionCase {
    const char* name;
    // Installs the tool's presenter.
    void (*install)();
    int64_t expectedAnswer;
    const char* expectedLine;
};

class ToolQuestionTest : public testing::TestWithParam<QuestionCase> {
protected:
    void TearDown() override { QXServerNotices::setPresenter({}); }
};

} // namespace

TEST_P(ToolQuestionTest, EveryQuestionIsAnsweredAndSaysWhatWasAsked)
{
    GetParam().install();
    std::optional<int64_t> answer;
    testing::internal::CaptureStderr();
    QXServerNotices::ask("温馨提示", "继续访问会产生手机流量", "取消", "继续", [&](int64_t index) { answer = index; });
    std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer.has_value()) << "the operation that asked would wait for ever";
    EXPECT_EQ(*answer, GetParam().expectedAnswer);
    EXPECT_EQ(printed, GetParam().expectedLine);
}

INSTANTIATE_TEST_SUITE_P(Presenters, ToolQuestionTest,
    testing::Values(
        QuestionCase { "NoPresenterOfItsOwn", [] { QXServerNotices::setPresenter({}); }, 0,
            "question: 温馨提示 | 继续访问会产生手机流量 (answered 取消)\n" },
        QuestionCase { "QuietTool", [] { qxtools::printNoticesOnStandardError(false); }, 0,
            "question: 温馨提示 | 继续访问会产生手机流量 (answered 取消)\n" },
        QuestionCase { "ToolThatGoesAhead", [] { qxtools::printNoticesOnStandardError(true); }, 1,
            "question: 温馨提示 (answered yes)\n" }),
    [](const testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });
