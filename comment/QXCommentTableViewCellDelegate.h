#pragma once

#include <memory>

class CommentChatMessage;
class QXCommentTableViewCell;

// What a message row tells the thread screen about touches on it. Each call names the row and
// the message it showed when touched.
class QXCommentTableViewCellDelegate {
public:
    virtual ~QXCommentTableViewCellDelegate() = default;

    // A long press on the portrait of somebody else's message.
    virtual void chatCellLongTapSenderPortrait(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) { }
    virtual void chatCellSingleTapSenderPortrait(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) { }
    virtual void chatCellLongTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) { }
    virtual void chatCellSingleTapCell(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) { }
    virtual void chatCellReSend(QXCommentTableViewCell&, const std::shared_ptr<CommentChatMessage>&) { }
};
