/*
 * Fetches a voice message's file, plays it, and carries on to the following message when one ends.
 * A tap enters through playOrStopVoice, playMessage starts the fetch, and the rest happens in the
 * fetch's callback. The weak m_messageModel is what a late callback is checked against, so it is
 * set before the fetch begins. m_audioPlayer is filled once playback is ready and emptied when a
 * voice stops or ends.
 */
#include "comment/QXCommentVoicePlayer.h"

#include "comment/CommentChatMessage.h"
#include "comment/CommentVoiceAlert.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXCommentThread.h"
#include "foundation/QXFilesManager.h"
#include "platform/base/Log.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>

using namespace qx;

const char* const QXCommentVoicePlayer::playbackUnavailableTitle = "无法播放语音";
const char* const QXCommentVoicePlayer::playbackUnavailableMessage = "这里没有可用的扬声器（声音服务未运行），无法播放语音";

QXCommentVoicePlayer::QXCommentVoicePlayer(std::shared_ptr<QXCommentThread> thread)
    : m_thread(std::move(thread))
{
}

QXCommentVoicePlayer::~QXCommentVoicePlayer()
{
    // The message is owned elsewhere and can outlive the player, so its playing flag must be
    // cleared here or its bubble would go on animating.
    if (auto playing = m_messageModel.lock(); playing && playing->playing())
        playing->setPlaying(false);
    if (m_audioPlayer)
        m_audioPlayer->stop();
}

void QXCommentVoicePlayer::playOrStopVoice(const std::shared_ptr<CommentChatMessage>& message)
{
    if (!message)
        return;
    if (message->playing()) {
        stopAudioPlay();
        return;
    }
    // Must come before playMessage, which overwrites m_messageModel: stopping later would clear
    // the flag of the new message and leave the old one marked as playing.
    if (auto current = m_messageModel.lock(); current && current->playing())
        stopAudioPlay();
    playMessage(message, false);
}

void QXCommentVoicePlayer::playMessage(const std::shared_ptr<CommentChatMessage>& message, bool markHeard)
{
    m_messageModel = message;
    std::weak_ptr<CommentChatMessage> asked = message;
    message->getFileForWidth(0, {}, weakLambda(this, asked, [markHeard](QXCommentVoicePlayer& self, CommentChatMessage& message, const CommentChatMessage::File& file, const QXOutcome& outcome) {
        // Another voice tapped meanwhile wins; a voice that could not be had plays nothing and
        // shows as failed.
        if (self.m_messageModel.lock().get() != &message)
            return;
        if (!outcome.success() || file.path.empty()) {
            self.m_voicesChanged.emit();
            return;
        }
        std::string error;
        auto player = AudioPlayer::create(file.path, &error);
        if (!player) {
            // A file that does not play is fetched again on the next tap.
            Log::warning("QXCommentVoicePlayer: the voice does not play: " + error);
            QXFilesManager::deleteFile(file.path);
            return;
        }
        player->setNumberOfLoops(0);
        // An end may lead on to the next voice, while an interruption just stops, since
        // stopAudioPlay looks for no successor.
        player->setFinishedBlock(weakLambda(&self, [](QXCommentVoicePlayer& voices, bool) { voices.audioPlayerDidFinishPlaying(); }));
        player->setInterruptedBlock(weakLambda(&self, [](QXCommentVoicePlayer& voices) { voices.stopAudioPlay(); }));
        if (!player->prepareToPlay()) {
            // No speaker here (the sound server is not running): the file is sound, so it stays;
            // the user is told and nothing is taken for playing.
            self.m_messageModel.reset();
            // The sensor can still be on here when this voice follows one that has just ended.
            ProximitySensor::shared().setProximityMonitoringEnabled(false);
            self.m_voicesChanged.emit();
            showVoiceUnavailableAlert(playbackUnavailableTitle, playbackUnavailableMessage);
            return;
        }
        ProximitySensor::shared().setProximityMonitoringEnabled(true);
        AudioSession::sharedInstance().setCategory(AudioSession::Category::Playback);
        AudioSession::sharedInstance().setActive(true);
        // The member keeps the player alive once this callback returns; the local pointer alone
        // would end it here.
        self.m_audioPlayer = player;
        player->play();
        message.setPlaying(true);
        if (markHeard)
            message.setIsNew(false);
        // The bubble animates while its message plays.
        self.m_voicesChanged.emit();
    }));
}

void QXCommentVoicePlayer::stopAudioPlay()
{
    if (m_audioPlayer)
        m_audioPlayer->stop();
    if (auto message = m_messageModel.lock())
        message->setPlaying(false);
    m_audioPlayer.reset();
    ProximitySensor::shared().setProximityMonitoringEnabled(false);
}

void QXCommentVoicePlayer::audioPlayerDidFinishPlaying()
{
    // Locked before the search below, because playMessage replaces m_messageModel with the next
    // voice.
    auto finished = m_messageModel.lock();
    if (finished)
        finished->setPlaying(false);
    m_audioPlayer.reset();
    if (m_thread && finished) {
        auto& voices = m_thread->allVoiceMessages();
        // Matches by identity and looks one place ahead. With A, B, C in the thread, the end of A
        // plays B if B is new; if B was already heard the chain ends there, even when C is new.
        // Returning early leaves the sensor on while B is fetched.
        auto at = std::find_if(voices.begin(), voices.end(), [&](const auto& voice) { return std::static_pointer_cast<CommentChatMessage>(voice) == finished; });
        if (at != voices.end() && at + 1 != voices.end() && (*(at + 1))->isNew()) {
            playMessage(*(at + 1), true);
            return;
        }
    }
    ProximitySensor::shared().setProximityMonitoringEnabled(false);
    m_voicesChanged.emit();
}
