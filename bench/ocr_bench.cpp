// Preparing a 1920 × 1080 capture for the recognizer, step by step and whole (goal: at most
// 25 ms), against a plain copy of the same pixels; a light capture (passed on as it is) and a
// dark one (inverted first). The recognizer's limit is 10,000, so the capture is doubled.
#include <benchmark/benchmark.h>

#include "base/rgba_bitmap.h"
#include "ocr/ocr_preparation.h"
#include "screenshot_fixture.h"

namespace {

constexpr uint32_t kLimit = 10000;

const zelmot::RgbaBitmap& light_capture() {
    static const zelmot::RgbaBitmap image = zelmot::sub_image(zelmot::bench::make_screenshot_fixture(), 0, 0, 1920, 1080);
    return image;
}

// The same capture in a dark theme: every colour inverted.
const zelmot::RgbaBitmap& dark_capture() {
    static const zelmot::RgbaBitmap image = [] {
        zelmot::RgbaBitmap dark = light_capture();
        for (size_t i = 0; i < dark.pixels.size(); i += 4) {
            for (size_t c = 0; c < 3; ++c) dark.pixels[i + c] = uint8_t(255 - dark.pixels[i + c]);
        }
        return dark;
    }();
    return image;
}

const zelmot::RgbaBitmap& capture(const benchmark::State& state) { return state.range(0) ? dark_capture() : light_capture(); }

void BM_PlainCopy(benchmark::State& state) {
    for (auto _ : state) {
        zelmot::RgbaBitmap copy = capture(state);
        benchmark::DoNotOptimize(copy.pixels.data());
    }
}
BENCHMARK(BM_PlainCopy)->ArgName("dark")->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DarkBackgroundTest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zelmot::has_dark_background(capture(state)));
}
BENCHMARK(BM_DarkBackgroundTest)->ArgName("dark")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Inversion(benchmark::State& state) {
    zelmot::RgbaBitmap image = dark_capture();
    for (auto _ : state) {
        zelmot::invert_to_dark_on_white(image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_Inversion)->Unit(benchmark::kMillisecond);

void BM_Upscale(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        zelmot::RgbaBitmap image = light_capture();
        state.ResumeTiming();
        zelmot::scale_for_recognition(image, kLimit);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_Upscale)->Unit(benchmark::kMillisecond);

void BM_Swap(benchmark::State& state) {
    zelmot::RgbaBitmap image = light_capture();
    for (auto _ : state) {
        zelmot::swap_red_blue(image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_Swap)->Unit(benchmark::kMillisecond);

// What the recognition does to its copy of the image before the hand-over.
void BM_WholePreparation(benchmark::State& state) {
    for (auto _ : state) {
        zelmot::RgbaBitmap image = capture(state);
        zelmot::invert_dark_background(image);
        zelmot::scale_for_recognition(image, kLimit);
        zelmot::swap_red_blue(image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_WholePreparation)->ArgName("dark")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
