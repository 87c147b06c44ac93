#include "attachments/AmrWavConverter.h"

#include <cstdlib>

// Feeds arbitrary bytes to both voice conversions. Whatever is accepted must convert onwards: a WAV
// made from an AMR file is a valid WAV of whole blocks, and so encodes again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    if (auto wav = AmrWavConverter::amrToWav(bytes)) {
        auto amr = AmrWavConverter::wavToAmr(*wav);
        if (!amr)
            std::abort();
    }
    (void)AmrWavConverter::wavToAmr(bytes);
    return 0;
}
