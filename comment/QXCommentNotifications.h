#pragma once

#include "workflow/QXWorkflowNotifications.h"

// The names of the notifications that the comment thread posts on the default centre.
namespace QXCommentNotifications {

// The thread was closed (no object): the first page and the workflow lists bring their unread
// comment marks up to date. The workflow lists, below this folder, name it too.
using QXWorkflowNotifications::haveReadCommentMessage;

} // namespace QXCommentNotifications
