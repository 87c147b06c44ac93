#pragma once

#include "attachments/QXImageMessageFile.h"

#include <memory>

class CommentChatMessage;

// A picture message of the thread as the image browser asks for it: the browser's request for a
// width becomes the message's own file fetch (a stored message downloads it once; a message being
// sent reads its local file). A video, whose file this client never fetches, answers the
// placeholder at once, so the browser never waits on it.
class QXCommentImageMessageFile final : public QXImageMessageFile {
public:
    explicit QXCommentImageMessageFile(std::shared_ptr<CommentChatMessage> message)
        : m_message(std::move(message))
    {
    }

    void getFileForWidth(double width, ProgressBlock, FinishedBlock) override;
    const std::shared_ptr<CommentChatMessage>& message() const { return m_message; }

private:
    std::shared_ptr<CommentChatMessage> m_message;
};
