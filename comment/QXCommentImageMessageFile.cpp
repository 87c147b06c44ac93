/*
 * Passes the browser's request on to the message's own file fetch, and turns an answer without a
 * picture into the placeholder.
 */
#include "comment/QXCommentImageMessageFile.h"

#include "comment/CommentChatMessage.h"
#include "platform/gfx/ImageCatalog.h"

#include <cmath>

void QXCommentImageMessageFile::getFileForWidth(double width, ProgressBlock progress, FinishedBlock finished)
{
    if (!m_message || m_message->messageType() != MessageType::Image) {
        if (finished)
            finished(qx::ImageCatalog::named("icon_image_default"), QXOutcome::failed());
        return;
    }
    CommentChatMessage::ProgressBlock onProgress;
    if (progress)
        onProgress = [progress](uint64_t received, uint64_t expected, std::string_view data) { progress(received, expected, data); };
    // The width is rounded to whole points, 99.6 to 100; anything that rounds to 0 asks for the
    // full picture.
    m_message->getFileForWidth(static_cast<int64_t>(std::lround(width)), onProgress, [finished](const CommentChatMessage::File& file, const QXOutcome& outcome) {
        // A success that brings no picture is reported as failed, so the placeholder set here is
        // never taken for the real one.
        if (finished)
            finished(file.image ? file.image : qx::ImageCatalog::named("icon_image_default"),
                (!outcome.success() || file.image) ? outcome : QXOutcome::failed());
    });
}
