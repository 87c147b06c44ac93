#include "attachments/AmrWavConverter.h"

#include <cstdlib>

// Feeds arbitrary bytes to both voice conversions. Whatever is accepted must convert onwards: a WAV
// made from an AMR file is a valid WAV of whole blocks, and so encodes again. The input reaches past
// the bound of a received voice (fuzz/options), so that the bound itself is tried: a file over it is
// refused before anything is decoded, one within it converts as without the bound.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr double boundSeconds = 75;
    std::span<const uint8_t> bytes(data, size);
    auto wav = AmrWavConverter::amrToWav(bytes);
    if (wav) {
        if (!AmrWavConverter::isAmr(bytes))
            std::abort();
        auto amr = AmrWavConverter::wavToAmr(*wav);
        if (!amr)
            std::abort();
    }
    auto bounded = AmrWavConverter::amrToWav(bytes, nullptr, boundSeconds);
    bool withinBound = size <= AmrWavConverter::largestAmrBytes(boundSeconds);
    if (static_cast<bool>(bounded) != (static_cast<bool>(wav) && withinBound) || (bounded && *bounded != *wav))
        std::abort();
    (void)AmrWavConverter::wavToAmr(bytes);
    return 0;
}
