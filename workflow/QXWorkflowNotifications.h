#pragma once

#include "report/model/QXReportNotifications.h"

// The names of the notifications that the workflow posts on the default centre, and the one the
// comment screen posts, which the workflow lists hear (comments sit above the workflow).
namespace QXWorkflowNotifications {

// An instance was saved (no object), submitted (value: its id) or changed by an action (value: its
// id), or instances were deleted.
inline constexpr const char* wfDataSavedDone = "WFDataSavedDone";
using QXReportNotifications::wfDataSubmitDone;
inline constexpr const char* updateWorkFlow = "updateWorkFlow";
using QXReportNotifications::deleteWFInstance;

// The comment thread was closed: the lists bring their unread counts up to date.
inline constexpr const char* haveReadCommentMessage = "haveReadCommentMessage";

} // namespace QXWorkflowNotifications
