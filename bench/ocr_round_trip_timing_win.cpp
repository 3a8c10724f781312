// Time of a whole recognition (runtime start, preparation, hand-over, the recognizer's
// answer, lines) through the system's classes: on the test bed, its stand-in recognizer and
// the host's engine behind it. The 600 × 140 image of the self-test and a 1920 × 1080
// capture; prints one line per measurement. First the preparation alone of that capture as
// this build runs it (goal: at most 25 ms), beside its floor, a plain copy of the capture.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <variant>
#include <vector>

#include "editor/font_face.h"
#include "ocr/ocr_engine_win.h"
#include "ocr/ocr_preparation.h"
#include "main/ocr_self_test.h"
#include "screenshot_fixture.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;

bool measure(const char* name, const zelmot::RgbaBitmap& image, int runs) {
    double best = 1e12, total = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const zelmot::OcrOutcome outcome = zelmot::recognize_text(image, "en-US");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (const auto* failed = std::get_if<zelmot::OcrFailed>(&outcome)) {
            std::fprintf(stderr, "ocr_round_trip_timing: %s\n", failed->text.c_str());
            return false;
        }
        best = std::min(best, ms);
        total += ms;
    }
    std::printf("%-28s best %9.1f ms  mean %9.1f ms  (%d runs)\n", name, best, total / runs, runs);
    return true;
}

// The preparation's steps as a recognition runs them, with the engine's usual limit.
void measure_preparation(const zelmot::RgbaBitmap& capture) {
    constexpr uint32_t kLimit = 10000;
    constexpr int kRuns = 15;
    std::vector<double> copies, preparations;
    [[maybe_unused]] volatile uint8_t seen = 0;  // the results are used, so not left out
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = Clock::now();
        const zelmot::RgbaBitmap copy = capture;
        copies.push_back(zelmot::bench::ms_since(t0));
        seen = copy.pixels.back();
        t0 = Clock::now();
        zelmot::RgbaBitmap prepared = capture;
        zelmot::invert_dark_background(prepared);
        zelmot::scale_for_recognition(prepared, kLimit);
        zelmot::swap_red_blue(prepared);
        preparations.push_back(zelmot::bench::ms_since(t0));
        seen = prepared.pixels.back();
    }
    std::printf("%-28s median %9.2f ms  (%d runs)\n", "1920 x 1080 plain copy", zelmot::bench::median(copies), kRuns);
    std::printf("%-28s median %9.2f ms  (%d runs)\n", "1920 x 1080 preparation", zelmot::bench::median(preparations),
                kRuns);
}

}  // namespace

int main() {
    const auto bytes = zelmot::read_system_font();
    const zelmot::FontPtr font = bytes ? zelmot::FontFace::parse(*bytes) : nullptr;
    if (!font) {
        std::fprintf(stderr, "ocr_round_trip_timing: no system font\n");
        return 1;
    }
    const zelmot::RgbaBitmap small = zelmot::make_ocr_test_image(*font);
    const zelmot::RgbaBitmap capture = zelmot::sub_image(zelmot::bench::make_screenshot_fixture(), 0, 0, 1920, 1080);
    measure_preparation(capture);
    if (!measure("600 x 140 «SCREEN TEST»", small, 10)) return 1;
    if (!measure("1920 x 1080 capture", capture, 3)) return 1;
    return 0;
}
