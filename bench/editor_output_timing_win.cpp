// The editor's outputs of a 3840 × 2160 screenshot against one PNG encode of the same image:
// Ctrl+C (the bitmap and the "PNG" format put on the system clipboard) and the quick save
// (the save worker writing "Скриншот-<ms>.png" beside its place and moving it there). Parts
// of each are timed too: the system's clipboard taking two finished blocks of the same
// bytes, and the editor's copy of the image that the save worker is given.
// Windows program, run on the test bed by scripts/bench; prints medians in ms.
//   editor_output_timing [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "base/image_codecs.h"
#include "editor/window/clipboard_image.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "editor/window/clipboard_win.h"
#include "editor/window/editor_save.h"
#include "screenshot_fixture.h"
#include "timing.h"

namespace zelmot {
namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;

bool clipboard_holds_both() {
    return IsClipboardFormatAvailable(CF_DIB) && IsClipboardFormatAvailable(RegisterClipboardFormatW(kPngClipboardFormat));
}

void empty_clipboard(HWND owner) {
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Movable global memory holding the bytes, as the clipboard takes it.
HGLOBAL global_copy(std::span<const uint8_t> bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    if (void* to = GlobalLock(block)) {
        std::memcpy(to, bytes.data(), bytes.size());
        GlobalUnlock(block);
        return block;
    }
    GlobalFree(block);
    return nullptr;
}

// The system's part of a copy alone: open, empty, two finished blocks handed over, close.
std::optional<double> time_clipboard_hand_over(HWND owner, std::span<const uint8_t> dib, std::span<const uint8_t> png) {
    HGLOBAL dib_block = global_copy(dib), png_block = global_copy(png);
    std::optional<double> took;
    if (dib_block && png_block) {
        const auto start = Clock::now();
        if (OpenClipboard(owner)) {
            EmptyClipboard();
            if (SetClipboardData(CF_DIB, dib_block)) dib_block = nullptr;
            if (SetClipboardData(RegisterClipboardFormatW(kPngClipboardFormat), png_block)) png_block = nullptr;
            CloseClipboard();
            if (!dib_block && !png_block) took = ms_since(start);
        }
    }
    if (dib_block) GlobalFree(dib_block);
    if (png_block) GlobalFree(png_block);
    return took;
}

// The save worker's body on an image that is already its own.
bool quick_save(const std::filesystem::path& folder, RgbaBitmap image) {
    auto [tx, rx] = make_channel<SaveOutcome>();
    SaveJob job{std::move(tx), folder, std::move(image), RepaintHandle(), SaveMode::QuickSave};
    run_save_screenshot_thread(std::move(job), nullptr);
    auto outcome = rx.try_recv();
    if (outcome.value) {
        if (const auto* failed = std::get_if<SaveFailed>(&*outcome.value)) std::fprintf(stderr, "%s\n", failed->text.c_str());
    }
    return outcome.value && std::holds_alternative<SaveSaved>(*outcome.value);
}

int run(int runs) {
    const RgbaBitmap image = bench::make_screenshot_fixture(3840, 2160);
    // The clipboard's owner, as the editor's window is.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!owner) return std::fprintf(stderr, "no window\n"), 1;
    const std::filesystem::path folder = temp_folder() / path_from_utf8("Zelmot-замер") / path_from_utf8("Снимки");
    std::error_code ec;
    std::filesystem::remove_all(folder.parent_path(), ec);

    auto dib = make_clipboard_dib(image);
    if (!dib) return std::fprintf(stderr, "%s\n", dib.error().c_str()), 1;

    // Interleaved, so that a busy moment of the machine falls on all alike; the first round
    // warms each up and is left out of all. Every copy starts from an empty clipboard.
    std::vector<double> encode, copy, hand_over, image_copy, worker, save;
    size_t png_bytes = 0;
    for (int i = 0; i <= runs; ++i) {
        auto start = Clock::now();
        auto png = encode_png(image);
        const double encoded = ms_since(start);
        if (!png) return std::fprintf(stderr, "%s\n", png.error().c_str()), 1;
        png_bytes = png->size();

        empty_clipboard(owner);
        start = Clock::now();
        auto copied = put_image_on_clipboard(owner, image);
        const double clipped = ms_since(start);
        if (!copied) return std::fprintf(stderr, "%s\n", copied.error().c_str()), 1;
        if (!clipboard_holds_both()) return std::fprintf(stderr, "the clipboard lacks a format\n"), 1;

        empty_clipboard(owner);
        const std::optional<double> handed = time_clipboard_hand_over(owner, *dib, *png);
        if (!handed) return std::fprintf(stderr, "the clipboard refused the blocks\n"), 1;

        // Ctrl+S: the editor copies its image for the worker, then the worker runs.
        start = Clock::now();
        RgbaBitmap own = image;
        const double copied_image = ms_since(start);
        start = Clock::now();
        if (!quick_save(folder, std::move(own))) return std::fprintf(stderr, "the quick save failed\n"), 1;
        const double saved = ms_since(start);
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);

        if (i == 0) continue;
        encode.push_back(encoded);
        copy.push_back(clipped);
        hand_over.push_back(*handed);
        image_copy.push_back(copied_image);
        worker.push_back(saved);
        save.push_back(copied_image + saved);
    }
    empty_clipboard(owner);
    DestroyWindow(owner);
    std::filesystem::remove_all(folder.parent_path(), ec);

    const double floor = median(encode);
    auto line = [&](const char* what, double v, const char* goal) {
        std::printf("  %-52s %7.1f ms  = %.2fx the encode%s\n", what, v, floor > 0 ? v / floor : 0.0, goal);
    };
    std::printf("image %d x %d, PNG %zu bytes, %d runs (medians)\n", image.width, image.height, png_bytes, runs);
    std::printf("  %-52s %7.1f ms\n", "one PNG encode", floor);
    line("Ctrl+C: CF_DIB and \"PNG\" on the clipboard", median(copy), " (goal: at most 1.3x)");
    line("  of it, the clipboard taking the two finished blocks", median(hand_over), "");
    line("quick save: the image copy, then the worker", median(save), " (goal: at most 1.2x)");
    line("  the editor's copy of the image", median(image_copy), "");
    line("  the worker: name, folder, encode, write, move", median(worker), "");
    return 0;
}

}  // namespace
}  // namespace zelmot

int main(int argc, char** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return zelmot::run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 9);
}
