/*
 * Times JPEG encoding, JPEG decoding, halving and blurring, one benchmark each. Every input is
 * built before the timed loop, so only the operation itself is measured, and each result goes to
 * DoNotOptimize so that the compiler can't drop the work.
 */
#include "platform/gfx/Blur.h"
#include "platform/gfx/Image.h"

#include <benchmark/benchmark.h>

using namespace qx;

namespace {

// A camera-sized photo: what the watermark and the upload size choice work on.
Image photo()
{
    return Image::solidColor(Color(0.3, 0.5, 0.7), { 1632, 1224 }, 1);
}

void encodeJPEG(benchmark::State& state)
{
    Image image = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.jpegData(0.8));
}
BENCHMARK(encodeJPEG)->Unit(benchmark::kMillisecond);

void decodeJPEG(benchmark::State& state)
{
    auto bytes = photo().jpegData(0.8);
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::decode(bytes));
}
BENCHMARK(decodeJPEG)->Unit(benchmark::kMillisecond);

void scaleDown(benchmark::State& state)
{
    Image image = photo();
    // Half of 1632 by 1224 on each side, so the result has a quarter of the pixels.
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaledToSize({ 816, 612 }, 1));
}
BENCHMARK(scaleDown)->Unit(benchmark::kMillisecond);

void blurScreen(benchmark::State& state)
{
    Image screen = Image::solidColor(Color::whiteColor(), { 320, 568 }, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(Blur::blurredImage(screen, 10));
}
BENCHMARK(blurScreen)->Unit(benchmark::kMillisecond);

} // namespace
