#pragma once

#include "platform/base/Signal.h"

#include <functional>
#include <memory>

class CommentChatMessage;
class QXCommentThread;
namespace qx {
class AudioPlayer;
}

// Plays the voice messages of a comment thread, one at a time, with the proximity sensor on while
// one plays. A voice is fetched when it is played; a tap on another voice wins over one still being
// fetched. When a voice ends, the next voice of the thread plays if it is still unheard (and is then
// marked heard). Where there is no speaker (no sound server) the user is told and nothing is taken
// for playing; a file that does not play is removed, to be fetched again on the next tap.
//
// The player tells its listeners whenever what the bubbles show changes (one starts or stops
// playing, a voice failed), so the screen redraws its list.
class QXCommentVoicePlayer : public std::enable_shared_from_this<QXCommentVoicePlayer> {
public:
    static const char* const playbackUnavailableTitle;
    static const char* const playbackUnavailableMessage;

    explicit QXCommentVoicePlayer(std::shared_ptr<QXCommentThread>);
    // A voice still playing stops.
    ~QXCommentVoicePlayer();

    // Plays a voice message or, when it plays, stops it.
    void playOrStopVoice(const std::shared_ptr<CommentChatMessage>&);
    void stopAudioPlay();
    std::shared_ptr<CommentChatMessage> playingMessage() const { return m_messageModel.lock(); }
    const std::shared_ptr<qx::AudioPlayer>& audioPlayer() const { return m_audioPlayer; }

    [[nodiscard]] qx::Subscription observeVoicesChanged(std::function<void()> listener) { return m_voicesChanged.subscribe(std::move(listener)); }

private:
    void playMessage(const std::shared_ptr<CommentChatMessage>&, bool markHeard);
    void audioPlayerDidFinishPlaying();

    std::shared_ptr<QXCommentThread> m_thread;
    std::shared_ptr<qx::AudioPlayer> m_audioPlayer;
    // The voice asked for last: the one playing, or being fetched to play.
    std::weak_ptr<CommentChatMessage> m_messageModel;
    qx::Signal<> m_voicesChanged;
};
