#pragma once

#include "comment/CommentMessageType.h"
#include "net/QXOutcome.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A message as the thread shows it. Two kinds stand side by side in the display list: a message
// read back from the comment report and kept in the local store (QXCommentMessage), and one this
// user is sending from the open thread (QXSendingConmmentMessage). The list, the cells, the voice
// player and the image browser use both through this interface.
//
// Everything runs on the main queue; the finished blocks of the fetches run there too.
class CommentChatMessage {
public:
    // (bytes received, bytes expected, data so far) while a download runs.
    using ProgressBlock = std::function<void(uint64_t received, uint64_t expected, std::string_view data)>;
    // What a file fetch hands back: the picture of an image message with its size in pixels (a
    // command-line tool that draws nothing has the size without the picture), or the local WAV path
    // of a voice message.
    struct File {
        qx::Image image;
        std::string path;
        int pixelWidth { 0 };
        int pixelHeight { 0 };
    };
    // The file with a succeeded outcome when it is there; on failure the placeholder picture
    // (images) or nothing (voice) with the failure (the download's, or failed when the message has
    // no file or what came is no picture or voice), so that a player is never handed a path that
    // holds no voice.
    using FileBlock = std::function<void(const File&, const QXOutcome&)>;
    // The portrait as JPEG bytes, and how the fetch ended.
    using PortraitBlock = std::function<void(const std::string& jpegData, const QXOutcome&)>;

    virtual ~CommentChatMessage() = default;

    // The recorder stops a voice at 60 s; a received voice may run this long before it is refused
    // unheard, so that no file of any length is ever decoded.
    static constexpr double maximumVoiceSeconds = 75;
    // A received text is kept to this many characters where it is read: the input bar sends at most
    // 300, and a longer stored text would cost its layout on every showing.
    static constexpr size_t maximumTextCharacters = 4000;
    // The text cut to maximumTextCharacters at a character's boundary.
    static std::string boundedText(std::string text);

    virtual bool isSending() const = 0;
    virtual MessageType messageType() const = 0;
    virtual std::string userName() const = 0;
    virtual std::string userId() const = 0;
    virtual std::string positionId() const = 0;
    virtual std::string messageContent() const = 0;
    virtual std::string fileId() const = 0;
    virtual int64_t recordDuration() const = 0;
    virtual std::string beAtedActors() const = 0;
    virtual std::string sendingTime() const = 0;
    virtual bool isNew() const = 0;
    virtual bool loading() const = 0;
    virtual bool playing() const = 0;
    // A voice whose file could not be had as a voice; a message being sent never is.
    virtual bool voiceFailed() const { return false; }
    // Read: a shown text or picture, or a voice that was played. A message being sent is never new.
    virtual void setIsNew(bool) = 0;
    virtual void setPlaying(bool) = 0;
    // The sender's portrait as JPEG bytes once fetched; empty before.
    virtual std::string userPortraitImage() const = 0;

    // The size of the content inside the bubble, computed once (a size below one point high is
    // computed again: an unknown type has none).
    qx::Size chatMessageSize();
    // The content's height as a list stands in with it before the row is shown: the computed
    // height once there is one; a text's lines guessed from its characters without laying it out;
    // the other kinds' heights, which take no layout, as they are.
    double estimatedChatMessageHeight();
    // The bubble size rule for a message of the type and content on a screen of that width.
    static qx::Size chatMessageSizeFor(MessageType, const std::string& content, int64_t recordDuration, double screenWidth);

    virtual void getSenderPortraitImageWithImageWidth(double width, PortraitBlock) = 0;
    // The image (width in points, 0 for the full picture) or the voice file of the message.
    virtual void getFileForWidth(int64_t width, ProgressBlock, FileBlock) = 0;

private:
    qx::Size m_chatMessageSize;
};
