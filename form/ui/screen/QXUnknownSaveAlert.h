#pragma once

#include "form/model/QXSaveMode.h"

#include <functional>
#include <string>

// Going back from a form or workflow screen whose last 提交 or 暂存 lost its answer, while the fields
// still hold what it sent: the server may hold those edits, so they are not called unsaved. The
// user is told that the write may have succeeded and that, where it did not, going back drops them.
class QXUnknownSaveAlert {
public:
    QXUnknownSaveAlert() = delete;

    // The question's text for a lost write of that mode.
    static std::string message(QXSaveMode lostMode);
    // Asks, titled as the sender told of the lost answer, with "取消" and "确定"; "确定" runs `leave`.
    static void askBeforeLeaving(QXSaveMode lostMode, std::function<void()> leave);
};
