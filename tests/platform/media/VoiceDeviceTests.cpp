// The recorder and player on the virtual clock, with a WAV file as the microphone.

#include "platform/base/FileSystem.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/PcmStream.h"
#include "platform/media/WavFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/SharedModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace qx;

namespace {

// Every test begins with a virtual clock at 1000, an emptied main run loop owned by the test's
// thread and no installed devices. Time then moves through RunLoop::main().advance(), so seconds
// of recording or playing cost no waiting.
class VoiceDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        Clock::setCurrent(std::make_shared<VirtualClock>(1000));
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        AudioDevices::reset();
        // The process id keeps test processes that run side by side out of each other's folder;
        // tests within one process reuse it one after another, since TearDown removes it.
        m_folder = std::filesystem::temp_directory_path() / ("qx-voice-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        AudioDevices::reset();
        RunLoop::main().reset();
        Clock::reset();
        std::filesystem::remove_all(m_folder);
    }

    // A WAV of a tone, at the rate given, one channel.
    std::string tone(double seconds, uint32_t rate, int16_t amplitude = 8000)
    {
        // The sample count is seconds times rate, cut to a whole number: 2.5 s at 8000 gives 20000
        // samples. The sine advances 0.2 radians per sample whatever the rate, so the pitch rises
        // with the rate while the level stays the same.
        WavFile file;
        file.rate = rate;
        for (size_t i = 0; i < static_cast<size_t>(seconds * rate); ++i)
            file.samples.push_back(static_cast<int16_t>(amplitude * std::sin(i * 0.2)));
        return file.bytes();
    }
    std::string path(const char* name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};

TEST_F(VoiceDeviceTest, ARecordingHoldsTheMicrophonesSamplesOfTheTimeItRanAndNotOfItsPauses)
{
    // The microphone file runs at 16000 while the recorder asks for 8000, so the samples have to
    // be converted on the way. Its ten seconds outlast the 3.5 s by which the clock is advanced
    // here.
    ASSERT_TRUE(FileSystem::writeAtomically(path("mic.wav"), tone(10, 16000)));
    ASSERT_TRUE(AudioDevices::useWavFileAsMicrophone(path("mic.wav")));
    auto recorder = AudioRecorder::create(path("voice.wav"), 8000, 1);
    ASSERT_TRUE(recorder);
    recorder->setMeteringEnabled(true);
    bool finished = false;
    recorder->setFinishedBlock([&](bool ok) { finished = ok; });
    ASSERT_TRUE(recorder->record());
    RunLoop::main().advance(1.0);
    recorder->updateMeters();
    // A sine of amplitude 8000 has an effective value near 5657, about -15 dB against full scale
    // of 32768, so -20 leaves some room below the tone and is far above silence.
    EXPECT_GT(recorder->averagePowerForChannel(0), -20);
    recorder->pause();
    RunLoop::main().advance(2.0);
    ASSERT_TRUE(recorder->record());
    RunLoop::main().advance(0.5);
    recorder->stop();
    EXPECT_FALSE(finished) << "the finished block hears of the stop after it returned";
    RunLoop::main().runUntilIdle();
    // The flag takes the block's own argument, so it turns true only if the block ran and also
    // reported success.
    EXPECT_TRUE(finished);
    auto bytes = FileSystem::read(path("voice.wav"));
    ASSERT_TRUE(bytes);
    auto file = WavFile::parse(*bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->rate, 8000u);
    EXPECT_EQ(file->channels, 1);
    // The recorded stretches add up to 1.0 + 0.5 = 1.5 s; had the pause been counted, the file
    // would last 3.5 s. The tolerance allows about a tenth of a second of buffering.
    EXPECT_NEAR(file->duration(), 1.5, 0.1001);
}

TEST_F(VoiceDeviceTest, WithoutAMicrophoneARecordingIsSilentAndOnlyWavFilesAreWritten)
{
    EXPECT_FALSE(AudioRecorder::create(path("voice.mp3"), 8000, 1));
    EXPECT_FALSE(AudioRecorder::create(path("voice.wav"), 8000, 2));
    auto recorder = AudioRecorder::create(path("voice.wav"), 8000, 1);
    recorder->setMeteringEnabled(true);
    recorder->record();
    RunLoop::main().advance(0.5);
    recorder->updateMeters();
    // Silence has no finite level in decibels, so the meter reports a floor of exactly -160 for
    // it.
    EXPECT_EQ(recorder->averagePowerForChannel(0), -160);
    std::string error;
    EXPECT_FALSE(AudioDevices::useWavFileAsMicrophone(path("missing.wav"), &error));
    // The length of 44 is given because the header holds zero bytes, at the first of which a
    // string built from the bare literal would end.
    ASSERT_TRUE(FileSystem::writeAtomically(path("eight-bit.wav"), std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\0\0\0\0", 44)));
    EXPECT_FALSE(AudioDevices::useWavFileAsMicrophone(path("eight-bit.wav"), &error));
    // Both refusals write to the same string, so finding "16-bit" shows that the second call put
    // its own reason there.
    EXPECT_NE(error.find("16-bit"), std::string::npos) << error;
}

// The sound server's client is loaded with the first stream, not with the program; a server that
// cannot be reached then gives neither microphone nor speaker, so nothing records silence or plays
// into nothing while the program goes on.
TEST_F(VoiceDeviceTest, TheSoundServerIsReachedOnlyWhenAStreamOpensAndAMissingOneGivesNoDevice)
{
    ::setenv("PULSE_SERVER", ("unix:" + path("no-sound-server")).c_str(), 1);
    if (!AudioDevices::useSoundServer())
        GTEST_SKIP() << "built without the sound server's client";
    // This must come before the first makeSink: choosing the sound server installs it without
    // loading its module, and opening a stream is what loads it.
    EXPECT_FALSE(SharedModule::isLoaded("qx_soundserver"));
    EXPECT_FALSE(AudioDevices::makeSink(8000, 1));
    EXPECT_TRUE(SharedModule::isLoaded("qx_soundserver")) << SharedModule::loadError("qx_soundserver");
    EXPECT_FALSE(AudioDevices::makeSource(8000));
    ::unsetenv("PULSE_SERVER");
}

// Devices installed but not there (the factories answer nothing): the recorder does not start and
// writes no file, the player does not play; with nothing installed both run as the headless ones do.
TEST_F(VoiceDeviceTest, WithoutItsDeviceTheRecorderDoesNotStartAndThePlayerDoesNotPlay)
{
    ASSERT_TRUE(FileSystem::writeAtomically(path("voice.wav"), tone(1, 8000)));
    // A factory that answers null differs from having no factory: the first means a device that is
    // absent, the second a headless run.
    AudioDevices::setSourceFactory([](uint32_t) { return std::unique_ptr<PcmSource>(); });
    AudioDevices::setSinkFactory([](uint32_t, uint16_t) { return std::unique_ptr<PcmSink>(); });
    auto recorder = AudioRecorder::create(path("silence.wav"), 8000, 1);
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->record());
    EXPECT_FALSE(recorder->isRecording());
    auto player = AudioPlayer::create(path("voice.wav"));
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->play());
    EXPECT_FALSE(player->isPlaying());
    // Longer than the one second of voice.wav, so a recorder that had started in spite of its
    // answer would have had time to leave a file.
    RunLoop::main().advance(1.5);
    EXPECT_FALSE(FileSystem::exists(path("silence.wav")));

    // Removing both factories brings back the headless behaviour, in which recording and playing
    // start without a device.
    AudioDevices::reset();
    auto headlessRecorder = AudioRecorder::create(path("headless.wav"), 8000, 1);
    EXPECT_TRUE(headlessRecorder->record());
    auto headlessPlayer = AudioPlayer::create(path("voice.wav"));
    EXPECT_TRUE(headlessPlayer->play());
    EXPECT_TRUE(headlessPlayer->isPlaying());
}

TEST_F(VoiceDeviceTest, PlayingEndsWhenTheFilesLengthHasPassedOnTheClockAndStopEndsItSilently)
{
    ASSERT_TRUE(FileSystem::writeAtomically(path("voice.wav"), tone(2.5, 8000)));
    auto player = AudioPlayer::create(path("voice.wav"));
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 2.5);
    int ended = 0;
    player->setFinishedBlock([&](bool) { ++ended; });
    player->play();
    // At 2.4 s the file of 2.5 s is still playing; the next 0.2 s bring the clock to 2.6 s, past
    // its end.
    RunLoop::main().advance(2.4);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(ended, 0);
    RunLoop::main().advance(0.2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(ended, 1);

    player->play();
    player->stop();
    // Three seconds exceed the whole file, so an end still scheduled from the stopped run would
    // raise the count to 2.
    RunLoop::main().advance(3);
    EXPECT_EQ(ended, 1);
    ASSERT_TRUE(FileSystem::writeAtomically(path("not-voice.wav"), "hello"));
    EXPECT_FALSE(AudioPlayer::create(path("not-voice.wav")));
}

} // namespace
