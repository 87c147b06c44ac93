/*
 * Plays a parsed WAV file by handing its samples to the sink in one write and timing the end on
 * the main run loop. create() reads the whole file, so a bad file fails there and not in play().
 * The sink is opened by the first prepareToPlay() that gets one and kept for later plays. stop()
 * cancels the timer, so the finished block hears only of playback that ran its time.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/base/FileSystem.h"
#include "platform/media/PcmStream.h"
#include "platform/media/WavFile.h"
#include "platform/runtime/WeakCallback.h"

namespace qx {

std::shared_ptr<AudioPlayer> AudioPlayer::create(const std::string& path, std::string* error)
{
    auto bytes = FileSystem::read(path, error);
    if (!bytes)
        return nullptr;
    auto file = WavFile::parse(*bytes, error);
    if (!file)
        return nullptr;
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(path, std::make_shared<const WavFile>(std::move(*file))));
}

AudioPlayer::AudioPlayer(std::string path, std::shared_ptr<const WavFile> file)
    : m_path(std::move(path))
    , m_file(std::move(file))
{
}

AudioPlayer::~AudioPlayer()
{
    if (m_timer)
        RunLoop::main().cancel(m_timer);
    if (m_sink)
        m_sink->stop();
}

double AudioPlayer::duration() const
{
    return m_file->duration();
}

bool AudioPlayer::prepareToPlay()
{
    if (!m_sink)
        m_sink = AudioDevices::makeSink(m_file->rate, m_file->channels);
    return m_sink != nullptr;
}

bool AudioPlayer::play()
{
    if (m_playing)
        return true;
    if (!prepareToPlay())
        return false;
    m_playing = true;
    m_sink->write(m_file->samples.data(), m_file->samples.size());
    m_timer = RunLoop::main().postAfter(duration() * (m_numberOfLoops + 1), weakLambda(this, [](AudioPlayer& self) {
        // The state is cleared before the block runs, so the block may call play() again; protect
        // keeps the player alive if the block drops the last reference to it.
        self.m_timer = 0;
        self.m_playing = false;
        auto protect = self.shared_from_this();
        if (auto block = self.m_finishedBlock)
            block(true);
    }));
    return true;
}

void AudioPlayer::stop()
{
    m_playing = false;
    if (m_timer) {
        RunLoop::main().cancel(m_timer);
        m_timer = 0;
    }
    if (m_sink)
        m_sink->stop();
}

void AudioPlayer::interrupt()
{
    if (!m_playing)
        return;
    // Stopping first means that the block finds isPlaying() false.
    stop();
    if (auto block = m_interruptedBlock)
        block();
}

} // namespace qx
