#include "comment/CommentChatMessage.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The bubble leaves this much of the screen's width to the portraits, margins and bubble edges.
constexpr double bubbleMargins = 165;
constexpr double messageFontSize = 14;

// The share of the widest bubble a voice of d seconds takes: a third at 10 s, two thirds at 30 s,
// all of it at 60 s, growing more slowly the longer the voice.
double voiceWidthShare(double d)
{
    if (d <= 10)
        return (d - 5) / 30 + 1.0 / 6;
    if (d <= 30)
        return (d - 10) / 60 + 1.0 / 3;
    return (d - 30) / 90 + 2.0 / 3;
}

} // namespace

qx::Size CommentChatMessage::chatMessageSizeFor(MessageType type, const std::string& content, int64_t recordDuration, double screenWidth)
{
    qx::Font font = qx::Font::systemFontOfSize(messageFontSize);
    double lineHeight = font.lineHeight();
    double widest = screenWidth - bubbleMargins;
    switch (type) {
    case MessageType::Text: {
        qx::Size size = QXCommonUtil::countSizeWithText(qx::Value(content), { widest, std::numeric_limits<float>::max() }, font);
        return { std::max(std::ceil(size.width), lineHeight), size.height };
    }
    case MessageType::Voice:
        return { std::max(voiceWidthShare(static_cast<double>(recordDuration)) * widest, 2 * lineHeight), lineHeight };
    case MessageType::Image:
    case MessageType::Video:
        return { 150, 150 };
    case MessageType::Unknown:
        break;
    }
    return {};
}

double CommentChatMessage::estimatedChatMessageHeight()
{
    if (m_chatMessageSize.height >= 1 || messageType() != MessageType::Text)
        return chatMessageSize().height;
    // A wide (CJK, emoji) character is about a font size wide, another about half of one; each
    // line break starts a line.
    static const double lineHeight = qx::Font::systemFontOfSize(messageFontSize).lineHeight();
    double widest = std::max(messageFontSize, qx::Screen::mainScreen().bounds().width() - bubbleMargins);
    double lines = 1;
    double width = 0;
    std::string content = messageContent();
    for (size_t i = 0; i < content.size();) {
        auto lead = static_cast<unsigned char>(content[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (lead == '\n') {
            ++lines;
            width = 0;
        } else {
            double advance = length >= 3 ? messageFontSize : messageFontSize * 0.55;
            if (width + advance > widest) {
                ++lines;
                width = 0;
            }
            width += advance;
        }
        i += length;
    }
    return lines * lineHeight;
}

qx::Size CommentChatMessage::chatMessageSize()
{
    if (m_chatMessageSize.height < 1)
        m_chatMessageSize = chatMessageSizeFor(messageType(), messageContent(), recordDuration(), qx::Screen::mainScreen().bounds().width());
    return m_chatMessageSize;
}
