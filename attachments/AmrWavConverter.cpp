/*
 * Converts whole voice files in memory between WAV and AMR, sharing one function table of a codec
 * module that is loaded on first use. Going to AMR, the WAV chunks are walked to find the samples,
 * and each full block is then encoded into one fixed-size frame. Going to WAV, the magic, the
 * frame alignment and the optional duration limit are checked before the codec is asked for, then
 * the frames are decoded and a header is written in front of the samples. A failure returns an
 * empty optional, with the reason in the error string if the caller passed one.
 */
#include "attachments/AmrWavConverter.h"

#include "attachments/AmrCodecModule.h"
#include "platform/runtime/SharedModule.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr const char* codecModuleName = "qx_amrnb";

// Listed as single characters, not as a string literal, so there is no terminating zero and sizeof
// gives 6.
constexpr uint8_t amrMagic[] = { '#', '!', 'A', 'M', 'R', '\n' };
constexpr size_t amrMagicSize = sizeof(amrMagic);
// Frame type 7 (12.2 kbit/s) with the quality bit set and zero padding bits.
constexpr uint8_t frameHeader122 = 0x3C;

constexpr uint16_t formatPCM = 1;
constexpr uint16_t formatExtensible = 0xFFFE;

// The caller must have checked that two bytes are readable at p.
uint16_t readLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readLE32(const uint8_t* p)
{
    // Each byte is widened before its shift; otherwise a top byte of 0x80 or more would be shifted
    // into the sign bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

void appendLE16(AmrWavConverter::Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void appendLE32(AmrWavConverter::Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

void appendText(AmrWavConverter::Bytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// The length is tested before memcmp, so a range too short for the text yields false and is not
// read past its end.
bool matches(std::span<const uint8_t> bytes, size_t offset, const char* text)
{
    size_t length = std::strlen(text);
    return offset + length <= bytes.size() && std::memcmp(bytes.data() + offset, text, length) == 0;
}

// T appears only in the return type, so callers must name it, as in fail<Bytes>.
template<typename T>
std::optional<T> fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// opencore-amr's functions, the module loaded by whichever thread converts the first voice message;
// null when it cannot be loaded, with the reason in the error.
const QXAmrCodecFunctions* codec(std::string* error)
{
    // The static is initialised once, even with several threads arriving together. A failed load
    // is kept as well, so later calls report the same reason without trying again.
    static const auto loaded = qx::SharedModule::functionTable<QXAmrCodecFunctions>(codecModuleName, "qx_amrnb_functions");
    if (!loaded.functions && error)
        *error = "the AMR codec cannot be loaded: " + loaded.error;
    return loaded.functions;
}

// Carries the table because the exit function is reached only through it. unique_ptr skips the
// deleter for a null state, so a failed init needs no cleanup.
struct EncoderDeleter {
    const QXAmrCodecFunctions* codec;
    void operator()(void* state) const { codec->encoder_exit(state); }
};

struct DecoderDeleter {
    const QXAmrCodecFunctions* codec;
    void operator()(void* state) const { codec->decoder_exit(state); }
};

// The sample bytes of a WAV file, found by walking its chunks.
struct WavSamples {
    // Counted from the start of the file, not from the chunk.
    size_t offset { 0 };
    size_t length { 0 };
};

std::optional<WavSamples> locateSamples(std::span<const uint8_t> wav, std::string* error)
{
    if (wav.size() < 12)
        return fail<WavSamples>(error, "the WAV file is truncated before its first chunk");
    if (!matches(wav, 0, "RIFF") || !matches(wav, 8, "WAVE"))
        return fail<WavSamples>(error, "the file is not a RIFF/WAVE file");

    bool haveFormat = false;
    size_t offset = 12;
    while (offset < wav.size()) {
        // The loop condition keeps offset below the size, so this subtraction cannot wrap.
        if (wav.size() - offset < 8)
            return fail<WavSamples>(error, "the WAV file is truncated inside a chunk header");
        const uint8_t* header = wav.data() + offset;
        size_t bodyOffset = offset + 8;
        size_t bodyLength = readLE32(header + 4);
        size_t available = wav.size() - bodyOffset;

        if (std::memcmp(header, "fmt ", 4) == 0) {
            // The fields read below end at byte 16 of the body; a longer format chunk is accepted
            // and its extra bytes are ignored.
            if (bodyLength < 16 || bodyLength > available)
                return fail<WavSamples>(error, "the WAV format chunk is truncated");
            const uint8_t* format = wav.data() + bodyOffset;
            uint16_t formatTag = readLE16(format);
            uint16_t channels = readLE16(format + 2);
            uint32_t rate = readLE32(format + 4);
            uint16_t bitsPerSample = readLE16(format + 14);
            if ((formatTag != formatPCM && formatTag != formatExtensible) || channels != 1
                || rate != AmrWavConverter::sampleRate || bitsPerSample != 16)
                return fail<WavSamples>(error, "the WAV samples are not 8000 Hz mono 16-bit PCM");
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                return fail<WavSamples>(error, "the WAV file has no format chunk before its samples");
            if (bodyLength > available)
                return fail<WavSamples>(error, "the WAV sample data is truncated");
            // The first data chunk ends the walk, so whatever follows it is not examined.
            return WavSamples { bodyOffset, bodyLength };
        }

        // Chunk bodies are padded to an even length.
        size_t skip = bodyLength + (bodyLength & 1);
        // A body of 5 bytes skips 6. Refusing a skip beyond the available bytes keeps the next
        // offset within the file.
        if (skip > available)
            return fail<WavSamples>(error, "the WAV file is truncated inside a chunk");
        offset = bodyOffset + skip;
    }
    return fail<WavSamples>(error, "the WAV file has no sample data");
}

} // namespace

std::optional<AmrWavConverter::Bytes> AmrWavConverter::wavToAmr(std::span<const uint8_t> wav, std::string* error)
{
    // The file is checked first, so an unsuitable one is refused without loading the codec module.
    auto samples = locateSamples(wav, error);
    if (!samples)
        return std::nullopt;

    auto* voice = codec(error);
    if (!voice)
        return std::nullopt;
    // The 0 turns discontinuous transmission off, so silence is encoded as full frames too, which
    // the size check in the loop relies on.
    std::unique_ptr<void, EncoderDeleter> encoder(voice->encoder_init(0), EncoderDeleter { voice });
    if (!encoder)
        return fail<Bytes>(error, "the AMR encoder could not be created");

    // Integer division drops the incomplete block: 16100 sample bytes give 50 blocks, leave out
    // 100 bytes and produce 6 + 50 * 32 = 1606 bytes of AMR.
    size_t blocks = samples->length / bytesPerBlock;
    Bytes amr(amrMagic, amrMagic + amrMagicSize);
    amr.reserve(amrMagicSize + blocks * frameSize);

    short block[samplesPerBlock];
    // The encoder writes at most one frame; the spare room guards against a codec that writes more.
    unsigned char frame[frameSize * 2];
    for (size_t i = 0; i < blocks; ++i) {
        const uint8_t* source = wav.data() + samples->offset + i * bytesPerBlock;
        for (size_t s = 0; s < samplesPerBlock; ++s)
            block[s] = static_cast<short>(readLE16(source + 2 * s));
        int written = voice->encode(encoder.get(), MR122, block, frame, 0);
        // A frame of another size would shift all later ones, since amrToWav finds frames by a
        // fixed 32-byte stride.
        if (written != static_cast<int>(frameSize))
            return fail<Bytes>(error, "the AMR encoder did not produce a 12.2 kbit/s frame");
        amr.insert(amr.end(), frame, frame + frameSize);
    }
    return amr;
}

bool AmrWavConverter::isAmr(std::span<const uint8_t> bytes)
{
    return bytes.size() >= amrMagicSize && std::memcmp(bytes.data(), amrMagic, amrMagicSize) == 0;
}

uint64_t AmrWavConverter::largestAmrBytes(double seconds)
{
    // One frame for every 20 ms block.
    double frames = std::ceil(seconds * sampleRate / samplesPerBlock);
    // A part of a block counts as a whole frame: 1.01 s is 50.5 blocks, so 51 frames and 6 + 1632
    // = 1638 bytes.
    return amrMagicSize + static_cast<uint64_t>(frames) * frameSize;
}

std::optional<AmrWavConverter::Bytes> AmrWavConverter::amrToWav(std::span<const uint8_t> amr, std::string* error, double maximumSeconds)
{
    if (!isAmr(amr))
        return fail<Bytes>(error, "the file is not an AMR file");
    // A file of the magic alone passes with zero frames and becomes a WAV with an empty data
    // chunk.
    if ((amr.size() - amrMagicSize) % frameSize)
        return fail<Bytes>(error, "the last AMR frame is truncated");
    // Each frame decodes to ten times its size: a bound in seconds is kept before any of it is made.
    if (maximumSeconds > 0 && amr.size() > largestAmrBytes(maximumSeconds))
        return fail<Bytes>(error, "the voice is longer than " + std::to_string(static_cast<int64_t>(maximumSeconds)) + " s");

    auto* voice = codec(error);
    if (!voice)
        return std::nullopt;
    // One decoder serves the whole file, as its state carries over from frame to frame.
    std::unique_ptr<void, DecoderDeleter> decoder(voice->decoder_init(), DecoderDeleter { voice });
    if (!decoder)
        return fail<Bytes>(error, "the AMR decoder could not be created");

    size_t frames = (amr.size() - amrMagicSize) / frameSize;
    Bytes samples;
    samples.reserve(frames * bytesPerBlock);
    short block[samplesPerBlock];
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = amr.data() + amrMagicSize + i * frameSize;
        if (frame[0] != frameHeader122)
            continue;
        voice->decode(decoder.get(), frame, block, 0);
        for (short sample : block)
            appendLE16(samples, static_cast<uint16_t>(sample));
    }

    // Taken from the decoded bytes, not from the frame count, because skipped frames add none.
    uint32_t sampleBytes = static_cast<uint32_t>(samples.size());
    Bytes wav;
    wav.reserve(wavHeaderSize + samples.size());
    appendText(wav, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 48 - 8 = 40. One decoded frame gives
    // 320 + 40 = 360 in a file of 368 bytes.
    appendLE32(wav, sampleBytes + 40);
    appendText(wav, "WAVEfmt ");
    appendLE32(wav, 20);
    appendLE16(wav, formatPCM);
    appendLE16(wav, 1);
    appendLE32(wav, sampleRate);
    // Bytes per second: 8000 samples of 2 bytes each.
    appendLE32(wav, sampleRate * 2);
    appendLE16(wav, 2);
    appendLE16(wav, 16);
    // Fills the format chunk from its 16 bytes of fields up to the declared 20, which brings the
    // header to 48 bytes.
    appendLE32(wav, 0);
    appendText(wav, "data");
    appendLE32(wav, sampleBytes);
    wav.insert(wav.end(), samples.begin(), samples.end());
    return wav;
}
