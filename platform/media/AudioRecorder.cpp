/*
 * Gathers samples in memory in timed steps and writes them as a WAV file at the end. record()
 * opens the source if needed and starts a chain of one-shot timers, each taking the samples due
 * and setting the next timer. pause() takes the remainder and breaks the chain, and record() picks
 * it up again. stop() is final: it releases the source, writes the file and posts the result to
 * the finished block.
 */
#include "platform/media/AudioRecorder.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/media/PcmStream.h"
#include "platform/media/WavFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/WeakCallback.h"

#include <cmath>

namespace qx {

std::shared_ptr<AudioRecorder> AudioRecorder::create(const std::string& path, uint32_t rate, uint16_t channels, std::string* error)
{
    auto fail = [&](const char* why) -> std::shared_ptr<AudioRecorder> {
        if (error)
            *error = why;
        return nullptr;
    };
    // The length test keeps size() - 4 from wrapping below zero. The comparison is exact, so
    // ".WAV" is refused.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".wav") != 0)
        return fail("the recorder writes WAV files only");
    if (rate == 0 || channels != 1)
        return fail("the recorder takes one channel at a positive rate");
    return std::shared_ptr<AudioRecorder>(new AudioRecorder(path, rate));
}

AudioRecorder::AudioRecorder(std::string path, uint32_t rate)
    : m_path(std::move(path))
    , m_rate(rate)
{
}

AudioRecorder::~AudioRecorder()
{
    if (m_timer)
        RunLoop::main().cancel(m_timer);
}

bool AudioRecorder::prepareToRecord()
{
    if (m_stopped)
        return false;
    if (!m_source)
        m_source = AudioDevices::makeSource(m_rate);
    return m_source != nullptr;
}

bool AudioRecorder::record()
{
    if (m_recording)
        return true;
    if (!prepareToRecord())
        return false;
    m_recording = true;
    // Set afresh on each start, so that the time spent paused is not taken as recorded.
    m_capturedUntil = Clock::current().now();
    scheduleCapture();
    return true;
}

void AudioRecorder::scheduleCapture()
{
    m_timer = RunLoop::main().postAfter(stepSeconds, weakLambda(this, [](AudioRecorder& self) {
        self.m_timer = 0;
        if (!self.m_recording)
            return;
        self.capture();
        self.scheduleCapture();
    }));
}

void AudioRecorder::capture()
{
    // The samples of the time the clock moved since the last capture, whatever the source has ready.
    double now = Clock::current().now();
    // A step of 0.1 s at 16000 Hz wants 1600 samples. Rounding keeps a step that comes out a hair
    // short from losing one, and a clock that moved back gives 0.
    size_t wanted = static_cast<size_t>(std::max(0L, std::lround((now - m_capturedUntil) * m_rate)));
    m_capturedUntil = now;
    std::vector<int16_t> block(wanted, 0);
    size_t got = m_source ? m_source->read(block.data(), wanted) : 0;
    // Only what the source delivered is kept; a shortfall is not filled with silence.
    m_samples.insert(m_samples.end(), block.begin(), block.begin() + static_cast<long>(got));
}

void AudioRecorder::pause()
{
    if (!m_recording)
        return;
    // The time since the last step counts too.
    capture();
    m_recording = false;
    if (m_timer) {
        RunLoop::main().cancel(m_timer);
        m_timer = 0;
    }
}

double AudioRecorder::currentTime() const
{
    // Counts samples and not clock time: 24000 samples at 16000 Hz are 1.5 s.
    return static_cast<double>(m_samples.size()) / m_rate;
}

void AudioRecorder::updateMeters()
{
    if (!m_meteringEnabled)
        return;
    double sum = 0;
    size_t count = m_samples.size() - std::min(m_meteredFrom, m_samples.size());
    for (size_t i = m_meteredFrom; i < m_samples.size(); ++i)
        sum += static_cast<double>(m_samples[i]) * m_samples[i];
    m_meteredFrom = m_samples.size();
    // Without new samples the last level stands.
    if (!count)
        return;
    double rms = std::sqrt(sum / count) / 32768.0;
    // An rms of 0.1 gives 20 * log10(0.1) = -20 dB. Zero is caught first, since its logarithm is
    // minus infinity.
    m_averagePower = rms > 0 ? std::max(-160.0, 20 * std::log10(rms)) : -160.0;
}

double AudioRecorder::averagePowerForChannel(int) const
{
    return m_meteringEnabled ? m_averagePower : -160;
}

void AudioRecorder::stop()
{
    if (m_stopped)
        return;
    // Takes the last samples and cancels the timer before m_samples is moved out below.
    pause();
    m_stopped = true;
    m_source.reset();
    WavFile file;
    file.rate = m_rate;
    file.channels = 1;
    file.samples = std::move(m_samples);
    std::string error;
    bool written = FileSystem::writeAtomically(m_path, file.bytes(), &error);
    if (!written)
        Log::error("AudioRecorder: the recording could not be written: " + error);
    // The finished block hears of it as the platform's delegate would: after stop() has returned.
    auto self = shared_from_this();
    // The captured shared pointer keeps the recorder alive until the block has run, even if its
    // owner lets go of it right after stop().
    RunLoop::main().post([self, written] {
        if (auto block = self->m_finishedBlock)
            block(written);
    });
}

void AudioRecorder::interrupt()
{
    if (m_stopped)
        return;
    if (auto block = m_interruptedBlock)
        block();
}

} // namespace qx
