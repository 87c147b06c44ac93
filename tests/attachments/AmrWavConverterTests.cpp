/*
 * Checks the conversion between WAV and AMR in both directions without fixture files. A generated
 * tone is wrapped in a WAV built byte by byte, goes through the converter, and the result is
 * judged by its exact size, its header fields and, in one case, its signal energy. The sizes rest
 * on fixed blocks: 160 samples, or 320 bytes, make one 32-byte frame after a 6-byte magic. The
 * failure cases start from good input and damage it, and expect both an empty result and an error
 * text.
 */
#include "attachments/AmrWavConverter.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Bytes = AmrWavConverter::Bytes;

// The defaults are the layout the tests expect to be accepted; BadWavInputFails departs from them
// one field at a time. The fields are filled by position in braces there, so their order matters.
struct WavFormat {
    uint16_t formatTag { 1 };
    uint16_t channels { 1 };
    uint32_t rate { 8000 };
    uint16_t bits { 16 };
};

// WAV numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12.
void put16(Bytes& out, uint16_t value)
{
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

void put32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((value >> shift) & 0xFF);
}

// The terminating zero is left out, so a four-letter chunk name takes exactly four bytes.
void putText(Bytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// Reads a little-endian number without a bounds check, so callers assert the size first. The top
// byte is widened to unsigned before its shift, which keeps values from 0x80 up out of an int's
// sign bit.
uint32_t read32(const Bytes& bytes, size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

// A 440 Hz tone, loud enough that the codec keeps it well above its noise floor.
Bytes toneSamples(size_t sampleCount)
{
    Bytes samples;
    for (size_t i = 0; i < sampleCount; ++i) {
        double value = 8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / 8000);
        // Going through int16_t first keeps negative samples defined: -1 becomes 0xFFFF, while
        // converting a negative double straight to an unsigned type is undefined.
        put16(samples, static_cast<uint16_t>(static_cast<int16_t>(value)));
    }
    return samples;
}

// A WAV file as recorders write it. An optional chunk before the samples checks that the converter
// finds the samples by walking the chunks rather than by a fixed offset.
Bytes makeWav(const Bytes& samples, WavFormat format = {}, bool extraChunk = false, uint32_t declaredLength = UINT32_MAX)
{
    Bytes wav;
    putText(wav, "RIFF");
    // A placeholder, overwritten once the full size is known.
    put32(wav, 0);
    putText(wav, "WAVEfmt ");
    put32(wav, 16);
    put16(wav, format.formatTag);
    put16(wav, format.channels);
    put32(wav, format.rate);
    put32(wav, format.rate * format.channels * format.bits / 8);
    put16(wav, format.channels * format.bits / 8);
    put16(wav, format.bits);
    if (extraChunk) {
        putText(wav, "LIST");
        // The odd length is deliberate: RIFF pads chunks to an even size, and the length does not
        // count the zero added below. A reader that skipped only 5 bytes would look for the next
        // chunk one byte too early.
        put32(wav, 5);
        putText(wav, "INFOx");
        wav.push_back(0);
    }
    putText(wav, "data");
    // UINT32_MAX stands for the true length; another value lets a test declare more samples than
    // the file holds.
    put32(wav, declaredLength == UINT32_MAX ? uint32_t(samples.size()) : declaredLength);
    wav.insert(wav.end(), samples.begin(), samples.end());
    // The RIFF length leaves out its own 8 leading bytes: with 320 sample bytes after the 44-byte
    // header it is 356.
    uint32_t riffLength = uint32_t(wav.size() - 8);
    std::memcpy(wav.data() + 4, &riffLength, 4);
    return wav;
}

// The offset is in bytes and must be even to stay aligned with the samples. An odd last byte is
// ignored, and no samples at all give 0 instead of a division by zero.
double rms(const Bytes& wav, size_t offset)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = offset; i + 1 < wav.size(); i += 2, ++count) {
        double sample = static_cast<int16_t>(wav[i] | (wav[i + 1] << 8));
        sum += sample * sample;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

TEST(AmrWavConverterTests, WholeBlocksEncodeToOneFrameEachAndDecodeBack)
{
    for (size_t blocks : { size_t(0), size_t(1), size_t(3), size_t(50) }) {
        SCOPED_TRACE(blocks);
        Bytes wav = makeWav(toneSamples(blocks * 160));
        std::string error;
        auto amr = AmrWavConverter::wavToAmr(wav, &error);
        ASSERT_TRUE(amr) << error;
        // Three blocks, for example, give 6 + 96 = 102 bytes; no blocks leave the magic alone.
        ASSERT_EQ(amr->size(), 6 + 32 * blocks);
        EXPECT_EQ(std::string(amr->begin(), amr->begin() + 6), "#!AMR\n");
        for (size_t i = 0; i < blocks; ++i)
            EXPECT_EQ((*amr)[6 + 32 * i], 0x3C) << "frame " << i;

        auto decoded = AmrWavConverter::amrToWav(*amr, &error);
        ASSERT_TRUE(decoded) << error;
        size_t sampleBytes = 320 * blocks;
        // The 48 bytes are 12 for RIFF and WAVE, 8 + 20 for the format chunk and 8 for the data
        // chunk's header. The RIFF length checked below is therefore the sample bytes plus 40.
        ASSERT_EQ(decoded->size(), 48 + sampleBytes);
        EXPECT_EQ(std::string(decoded->begin(), decoded->begin() + 4), "RIFF");
        EXPECT_EQ(std::string(decoded->begin() + 8, decoded->begin() + 16), "WAVEfmt ");
        EXPECT_EQ(read32(*decoded, 4), sampleBytes + 40);
        EXPECT_EQ(read32(*decoded, 16), 20u);
        EXPECT_EQ(read32(*decoded, 24), 8000u);
        EXPECT_EQ(read32(*decoded, 28), 16000u);
        EXPECT_EQ(std::string(decoded->begin() + 40, decoded->begin() + 44), "data");
        EXPECT_EQ(read32(*decoded, 44), sampleBytes);

        // The converter reads its own WAV files, with their 20-byte format chunk, back in.
        auto again = AmrWavConverter::wavToAmr(*decoded, &error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->size(), amr->size());
    }
}

TEST(AmrWavConverterTests, SpeechSurvivesTheRoundTrip)
{
    // Two seconds of tone: after the codec's start-up the decoded signal keeps most of its energy,
    // which shows that the real samples, not the header or silence, went through the codec.
    Bytes samples = toneSamples(16000);
    auto amr = AmrWavConverter::wavToAmr(makeWav(samples, {}, true));
    ASSERT_TRUE(amr);
    auto wav = AmrWavConverter::amrToWav(*amr);
    ASSERT_TRUE(wav);
    double original = rms(samples, 0);
    // Skips the header and the first 3200 bytes, which are 1600 samples or 0.2 seconds, so the
    // codec's start-up does not lower the average.
    double decoded = rms(Bytes(wav->begin() + 48 + 3200, wav->end()), 0);
    // The tone's level is about 8000 / √2, or 5657, so the decoded one must lie between roughly
    // 2828 and 8485. The codec is lossy, so samples are not compared one by one.
    EXPECT_GT(decoded, original * 0.5);
    EXPECT_LT(decoded, original * 1.5);
}

TEST(AmrWavConverterTests, PartialLastBlockIsDroppedAndChunksBeforeTheSamplesAreSkipped)
{
    // The codec is deterministic, so the same samples behind another chunk give the same frames
    // only when no header byte reaches the encoder.
    Bytes samples = toneSamples(500);
    auto plain = AmrWavConverter::wavToAmr(makeWav(samples));
    auto withChunk = AmrWavConverter::wavToAmr(makeWav(samples, {}, true));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(withChunk);
    // 500 samples hold three blocks of 160; the remaining 20 yield no frame.
    EXPECT_EQ(plain->size(), 6u + 3 * 32);
    EXPECT_EQ(*plain, *withChunk);
}

TEST(AmrWavConverterTests, FramesOfAnotherTypeAreSteppedOverInPlace)
{
    auto amr = AmrWavConverter::wavToAmr(makeWav(toneSamples(3 * 160)));
    ASSERT_TRUE(amr);
    (*amr)[6 + 32] = 0x04;
    // Only the second frame's header byte was changed, at offset 38. The frame keeps its 32 bytes,
    // so the third is still found at offset 70 and two blocks of samples come out.
    auto wav = AmrWavConverter::amrToWav(*amr);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->size(), 48u + 2 * 320);
}

TEST(AmrWavConverterTests, MagicAloneGivesAnEmptyWav)
{
    Bytes amr { '#', '!', 'A', 'M', 'R', '\n' };
    auto wav = AmrWavConverter::amrToWav(amr);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->size(), 48u);
    EXPECT_EQ(read32(*wav, 4), 40u);
    EXPECT_EQ(read32(*wav, 44), 0u);
}

TEST(AmrWavConverterTests, BadAmrInputFails)
{
    Bytes oneFrame = *AmrWavConverter::wavToAmr(makeWav(toneSamples(160)));
    // Has the length of a one-frame file but only zeros, so a check of the size alone would let it
    // through.
    Bytes silentLooking(6 + 32, 0);
    Bytes cutMagic { '#', '!', 'A', 'M', 'R' };
    Bytes truncated(oneFrame.begin(), oneFrame.end() - 1);
    Bytes trailingPiece = oneFrame;
    // The extra piece opens with a valid frame header, so only its missing length can give it
    // away.
    trailingPiece.insert(trailingPiece.end(), { 0x3C, 1, 2, 3 });
    Bytes wavGiven = makeWav(toneSamples(160));

    struct Case {
        const char* name;
        Bytes input;
    };
    for (const Case& c : std::vector<Case> { { "empty", {} }, { "no magic", silentLooking }, { "cut magic", cutMagic },
             { "truncated frame", truncated }, { "trailing piece", trailingPiece }, { "a WAV file", wavGiven } }) {
        SCOPED_TRACE(c.name);
        // Declared afresh for each case, so a message left by an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(AmrWavConverter::amrToWav(c.input, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(AmrWavConverterTests, BadWavInputFails)
{
    Bytes samples = toneSamples(320);
    Bytes whole = makeWav(samples);
    // Cuts right after the format chunk: 12 bytes of RIFF header plus 8 + 16.
    Bytes noData(whole.begin(), whole.begin() + 36);
    // Ends after the format chunk's length, before any of its fields.
    Bytes cutHeader(whole.begin(), whole.begin() + 20);
    Bytes dataBeforeFormat;
    putText(dataBeforeFormat, "RIFF");
    // Counts WAVE, the data chunk's header and its four sample bytes, so the lengths agree and the
    // absent format chunk is what is wrong.
    put32(dataBeforeFormat, 4 + 8 + 4);
    putText(dataBeforeFormat, "WAVEdata");
    put32(dataBeforeFormat, 4);
    put32(dataBeforeFormat, 0);

    struct Case {
        const char* name;
        Bytes input;
    };
    // The samples take 640 bytes, so the case cut short declares 960.
    for (const Case& c : std::vector<Case> {
             { "empty", {} },
             { "not RIFF", Bytes(100, 'x') },
             { "44.1 kHz", makeWav(samples, { 1, 1, 44100, 16 }) },
             { "stereo", makeWav(samples, { 1, 2, 8000, 16 }) },
             { "8-bit", makeWav(samples, { 1, 1, 8000, 8 }) },
             { "compressed", makeWav(samples, { 6, 1, 8000, 16 }) },
             { "samples cut short", makeWav(samples, {}, false, uint32_t(samples.size() + 320)) },
             { "no data chunk", noData },
             { "header cut short", cutHeader },
             { "data before format", dataBeforeFormat },
         }) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(AmrWavConverter::wavToAmr(c.input, &error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
