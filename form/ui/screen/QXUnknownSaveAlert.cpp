/*
 * Builds the question from the mode of the lost write, shows it as an alert, and runs the caller's
 * action only on confirmation.
 */
#include "form/ui/screen/QXUnknownSaveAlert.h"

#include "foundation/QXAlertView.h"
#include "net/QXInternetConnecter.h"

using qx::Value;

std::string QXUnknownSaveAlert::message(QXSaveMode lostMode)
{
    std::string lostWrite = lostMode == QXSaveMode::Submit ? "提交" : "保存";
    return "上次的" + lostWrite + "可能已经成功，但无法确认；如果没有成功，继续返回将丢失编辑好的信息。确定退出编辑吗？";
}

void QXUnknownSaveAlert::askBeforeLeaving(QXSaveMode lostMode, std::function<void()> leave)
{
    auto alert = QXAlertView::initWithTitle(Value(QXInternetConnecter::unknownOutcomeTitle), Value(message(lostMode)), Value("取消"), Value("确定"));
    alert->setClickedButtonAtIndexBlock([leave = std::move(leave)](int64_t index) {
        // Index 1 is the confirm button; cancelling does nothing, and an empty callback is
        // skipped.
        if (index == 1 && leave)
            leave();
    });
    alert->show();
}
