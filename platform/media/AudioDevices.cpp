/*
 * Hands out the microphone and the speaker for recording and playback through two replaceable
 * factories kept behind one mutex. Without a factory, makeSource() gives silence and makeSink() a
 * sink that drops its samples. A WAV file can stand in as the microphone, and where support is
 * built in the sound server can serve both; its streams each get a thread and a queue, so that
 * read() and write() do not wait for the device. Changing a factory affects later makeSource() and
 * makeSink() calls, while streams already handed out go on as they are.
 */
#include "platform/media/PcmStream.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/media/WavFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#if QX_HAVE_PULSEAUDIO
#include "platform/media/SoundServerModule.h"
#include "platform/runtime/SharedModule.h"
#endif

namespace qx {

namespace {

std::mutex s_mutex;
AudioDevices::SourceFactory s_sourceFactory;
AudioDevices::SinkFactory s_sinkFactory;

// Silence comes in full measure, so a recording made without a microphone still has the length of
// the time it ran.
class SilentSource final : public PcmSource {
public:
    size_t read(int16_t* samples, size_t count) override
    {
        std::fill(samples, samples + count, 0);
        return count;
    }
};

// The speaker of a program without one: what it is given goes nowhere.
class NowhereSink final : public PcmSink {
public:
    void write(const int16_t*, size_t) override { }
    void stop() override { }
};

// The samples of a WAV file, resampled to the rate asked for by taking the nearest sample, then
// silence. Each recording made while the file is the microphone hears it from its start.
class WavFileSource final : public PcmSource {
public:
    WavFileSource(std::shared_ptr<const WavFile> file, uint32_t rate)
        : m_file(std::move(file))
        , m_rate(rate)
    {
    }
    size_t read(int16_t* samples, size_t count) override
    {
        size_t frames = m_file->samples.size() / m_file->channels;
        for (size_t i = 0; i < count; ++i, ++m_position) {
            // The frame is worked out from the total position, so rounding does not add up over
            // the calls. The cast rounds down: for an 8000 Hz file read at 16000 Hz, position 3
            // gives 3 * 8000 / 16000 = 1.5 and so frame 1.
            size_t frame = static_cast<size_t>(static_cast<double>(m_position) * m_file->rate / m_rate);
            // The samples are interleaved and the first channel is taken: frame 10 of a stereo
            // file is sample 20.
            samples[i] = frame < frames ? m_file->samples[frame * m_file->channels] : 0;
        }
        return count;
    }

private:
    std::shared_ptr<const WavFile> m_file;
    uint32_t m_rate;
    uint64_t m_position { 0 };
};

#if QX_HAVE_PULSEAUDIO

// The sound server's client, loaded with the first stream opened; null when it cannot be.
const QXSoundServerFunctions* soundServer()
{
    // Set up once and kept, a null result too, so a failed load is not tried again.
    static const QXSoundServerFunctions* functions = [] {
        auto* module = SharedModule::load("qx_soundserver");
        auto getter = module ? module->function<QXSoundServerFunctionsGetter>("qx_sound_server_functions") : nullptr;
        return getter ? getter() : nullptr;
    }();
    return functions;
}

struct StreamCloser {
    void operator()(void* stream) const
    {
        if (stream)
            soundServer()->close(stream);
    }
};
using SimplePtr = std::unique_ptr<void, StreamCloser>;

SimplePtr openStream(bool record, uint32_t rate, uint16_t channels, const char* name)
{
    auto* server = soundServer();
    if (!server) {
        Log::warning("AudioDevices: the sound server's client cannot be loaded");
        return nullptr;
    }
    // Starts as an empty string so that the warning below can be built even if open() leaves it
    // unset.
    const char* error = "";
    SimplePtr stream(server->open(record, rate, channels, name, &error));
    if (!stream)
        Log::warning(std::string("AudioDevices: the sound server is not available: ") + error);
    return stream;
}

// The microphone of the sound server: a thread reads blocks of 20 ms into a queue that read()
// empties without waiting.
class SoundServerSource final : public PcmSource {
public:
    // At 16000 Hz a block is 16000 / 50 = 320 samples. The thread starts in the body, after the
    // members it uses have been set up.
    explicit SoundServerSource(SimplePtr stream, uint32_t rate)
        : m_stream(std::move(stream))
        , m_block(rate / 50)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~SoundServerSource() override
    {
        // The flag is looked at between two blocks, so the join may wait for the read in progress.
        // The join must come before the members go, since the thread uses the stream and the
        // queue.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // May give fewer samples than asked for, even none, so the caller must go by the count
    // returned. Samples beyond count stay queued for the next call.
    size_t read(int16_t* samples, size_t count) override
    {
        std::lock_guard guard(m_mutex);
        size_t taken = std::min(count, m_queue.size());
        std::copy_n(m_queue.begin(), taken, samples);
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<long>(taken));
        return taken;
    }

private:
    void run()
    {
        std::vector<int16_t> block(m_block);
        while (!m_stop) {
            const char* error = "";
            // The device is read outside the lock, so read() need not wait for it. The length is
            // in bytes, two for each sample. After a failure the thread ends, and read() gives
            // what is still queued and then nothing.
            if (!soundServer()->read(m_stream.get(), block.data(), block.size() * 2, &error)) {
                Log::warning(std::string("AudioDevices: the microphone stopped: ") + error);
                return;
            }
            std::lock_guard guard(m_mutex);
            m_queue.insert(m_queue.end(), block.begin(), block.end());
        }
    }

    SimplePtr m_stream;
    size_t m_block;
    std::mutex m_mutex;
    std::deque<int16_t> m_queue;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The speaker of the sound server: a thread writes what write() queued.
class SoundServerSink final : public PcmSink {
public:
    explicit SoundServerSink(SimplePtr stream)
        : m_stream(std::move(stream))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~SoundServerSink() override
    {
        stop();
        {
            // The flag changes under the mutex that the waiting thread checks it with, so the
            // wake-up cannot fall between its check and its sleep.
            std::lock_guard guard(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void write(const int16_t* samples, size_t count) override
    {
        {
            std::lock_guard guard(m_mutex);
            m_queue.insert(m_queue.end(), samples, samples + count);
        }
        m_wake.notify_all();
    }
    void stop() override
    {
        std::lock_guard guard(m_mutex);
        m_queue.clear();
        m_flush = true;
    }

private:
    void run()
    {
        std::vector<int16_t> block;
        for (;;) {
            bool flush = false;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_quit || !m_queue.empty() || m_flush; });
                if (m_quit)
                    return;
                // The flush flag and the samples are taken under one lock and the flush goes
                // first, so samples queued after stop() are played and not thrown away with the
                // old ones.
                flush = std::exchange(m_flush, false);
                // One write takes at most 1600 samples, so stop() can still drop the rest: of 4000
                // queued, the first pass leaves 2400.
                size_t taken = std::min<size_t>(m_queue.size(), 1600);
                block.assign(m_queue.begin(), m_queue.begin() + static_cast<long>(taken));
                m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<long>(taken));
            }
            const char* error = "";
            if (flush)
                soundServer()->flush(m_stream.get(), &error);
            if (!block.empty() && !soundServer()->write(m_stream.get(), block.data(), block.size() * 2, &error)) {
                Log::warning(std::string("AudioDevices: the speaker stopped: ") + error);
                return;
            }
        }
    }

    SimplePtr m_stream;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int16_t> m_queue;
    bool m_flush { false };
    bool m_quit { false };
    std::thread m_thread;
};

#endif

} // namespace

void AudioDevices::setSourceFactory(SourceFactory factory)
{
    std::lock_guard guard(s_mutex);
    s_sourceFactory = std::move(factory);
}

void AudioDevices::setSinkFactory(SinkFactory factory)
{
    std::lock_guard guard(s_mutex);
    s_sinkFactory = std::move(factory);
}

std::unique_ptr<PcmSource> AudioDevices::makeSource(uint32_t rate)
{
    SourceFactory factory;
    {
        std::lock_guard guard(s_mutex);
        // The factory is copied here and called outside the lock, so opening a slow device holds
        // up no other caller, and a factory may itself set factories without a deadlock.
        factory = s_sourceFactory;
    }
    if (!factory)
        return std::make_unique<SilentSource>();
    // A factory may answer null, as the sound server's do, so callers must test the result.
    return factory(rate);
}

std::unique_ptr<PcmSink> AudioDevices::makeSink(uint32_t rate, uint16_t channels)
{
    SinkFactory factory;
    {
        std::lock_guard guard(s_mutex);
        factory = s_sinkFactory;
    }
    if (!factory)
        return std::make_unique<NowhereSink>();
    return factory(rate, channels);
}

bool AudioDevices::useWavFileAsMicrophone(const std::string& path, std::string* error)
{
    auto bytes = FileSystem::read(path, error);
    if (!bytes)
        return false;
    auto file = WavFile::parse(*bytes, error);
    if (!file)
        return false;
    // Recordings share the one parsed file, each with its own position. The factory is set only
    // after reading and parsing worked, so a failure leaves the former microphone in place.
    auto shared = std::make_shared<const WavFile>(std::move(*file));
    setSourceFactory([shared](uint32_t rate) { return std::make_unique<WavFileSource>(shared, rate); });
    return true;
}

// True says only that sound server support is built in; no stream has been opened yet.
bool AudioDevices::useSoundServer()
{
#if QX_HAVE_PULSEAUDIO
    // Each recording and each playback opens its own stream, so a server that comes later is found
    // then; a server missing at that moment gives no microphone or no speaker.
    setSourceFactory([](uint32_t rate) -> std::unique_ptr<PcmSource> {
        auto stream = openStream(true, rate, 1, "voice message");
        return stream ? std::make_unique<SoundServerSource>(std::move(stream), rate) : nullptr;
    });
    setSinkFactory([](uint32_t rate, uint16_t channels) -> std::unique_ptr<PcmSink> {
        auto stream = openStream(false, rate, channels, "voice message");
        return stream ? std::make_unique<SoundServerSink>(std::move(stream)) : nullptr;
    });
    return true;
#else
    return false;
#endif
}

void AudioDevices::reset()
{
    setSourceFactory({});
    setSinkFactory({});
}

} // namespace qx
