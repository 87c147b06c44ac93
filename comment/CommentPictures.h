#pragma once

#include "comment/CommentChatMessage.h"
#include "net/QXOutcome.h"
#include "platform/base/Value.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The picture work of the comment models: reading a picture to show, keeping and uploading a chosen
// one, and the sender's portrait. The screen's road (CommentPicturesOnScreen.cpp) decodes and encodes
// with the drawing library's images. It is a file of its own so that a command-line tool links its
// own road in its place (tools/qxbpm-comment) and with it none of the drawing libraries.
namespace CommentPictures {

// The file handed for a stored or downloaded picture, with its size in pixels; none when the bytes
// are not a picture.
std::optional<CommentChatMessage::File> shown(const std::string& bytes);
// The same for the local copy of a picture being sent.
std::optional<CommentChatMessage::File> shownFromFile(const std::string& path);
// The file handed when a message's picture cannot be had.
CommentChatMessage::File placeholder();

// The two copies the device keeps of a picture it sends: the whole picture and a thumbnail 300
// pixels wide, both JPEG.
struct Kept {
    std::string whole;
    std::string thumbnail;
};
// None, with the reason, when the bytes are not a whole picture.
std::optional<Kept> keptForSending(const std::string& bytes, std::string* reason);
// What is uploaded of a kept picture: the copy itself up to `largestAsIs` bytes, a smaller one above
// that; none when the copy cannot be read.
std::optional<std::string> uploaded(const std::string& kept, std::size_t largestAsIs);

// The user's portrait as JPEG bytes, succeeded when it is the user's own; otherwise the bytes are a
// stand-in or nothing, and the outcome says why.
void senderPortrait(const qx::Value& userName, const qx::Value& userId, double width,
    std::function<void(const std::string& jpeg, const QXOutcome&)>);

} // namespace CommentPictures
