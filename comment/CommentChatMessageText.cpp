// A message's text bound, alone in its file: the message models read it where a text enters, and the
// comment tool links them without the bubble's measuring (CommentChatMessage.cpp measures text with
// the screen's fonts).

#include "comment/CommentChatMessage.h"

std::string CommentChatMessage::boundedText(std::string text)
{
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // Each character starts with a byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (characters++ == maximumTextCharacters) {
            text.resize(at);
            break;
        }
    }
    return text;
}
