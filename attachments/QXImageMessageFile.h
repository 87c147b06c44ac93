#pragma once

#include "net/QXOutcome.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <functional>
#include <string_view>

// The picture of an image message of a comment thread, as the image browser asks for it. The
// comment messages (a layer above this one) implement it; the browser holds them only through it.
class QXImageMessageFile {
public:
    // (bytes received, bytes expected, data received so far) while a download runs.
    using ProgressBlock = std::function<void(std::uint64_t received, std::uint64_t expected, std::string_view data)>;
    // The picture with a succeeded outcome when it arrived; on failure the picture
    // "icon_image_default" with the failure. Both blocks run on the main queue.
    using FinishedBlock = std::function<void(const qx::Image&, const QXOutcome&)>;

    virtual ~QXImageMessageFile() = default;

    // The picture at a width in points; 0 asks for the whole picture.
    virtual void getFileForWidth(double width, ProgressBlock, FinishedBlock) = 0;
};
