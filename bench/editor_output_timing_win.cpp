// The editor's outputs of a 3840 × 2160 screenshot against one PNG encode of the same image:
// Ctrl+C (the bitmap and the "PNG" format put on the system clipboard) and the quick save
// (from the editor's request, through its save worker writing "Скриншот-<ms>.png" beside its
// place and moving it there, to the outcome the editor receives). Parts of each are timed
// too: the system's clipboard taking two finished blocks of the same bytes, the editor's
// hand-over of its image to the worker, and the worker alone.
// Windows program, run on the test bed by scripts/bench; prints medians in ms.
//   editor_output_timing [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/image_codecs.h"
#include "editor/window/clipboard_image.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "editor/window/clipboard_win.h"
#include "editor/editor_document.h"
#include "editor/window/editor_host.h"
#include "editor/window/editor_platform_win.h"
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

bool saved(const RecvResult<SaveOutcome>& outcome) {
    if (outcome.value) {
        if (const auto* failed = std::get_if<SaveFailed>(&*outcome.value)) std::fprintf(stderr, "%s\n", failed->text.c_str());
    }
    return outcome.value && std::holds_alternative<SaveSaved>(*outcome.value);
}

// The save worker's body alone, on the image as the editor hands it over.
bool run_worker(const std::filesystem::path& folder, std::shared_ptr<const RgbaBitmap> image) {
    auto [tx, rx] = make_channel<SaveOutcome>();
    SaveJob job{std::move(tx), folder, std::move(image), RepaintHandle(), SaveMode::QuickSave};
    run_save_screenshot_thread(std::move(job), nullptr);
    return saved(rx.try_recv());
}

// The editor's window as the bench has it: none, so the save has no dialog owner.
class NoWindows final : public EditorWindowOps {
public:
    std::optional<NativeWindow> find_editor_window() const override { return std::nullopt; }
    void hide_window_instantly() override {}
};

struct QuickSaveTimes {
    double hand_over = 0, whole = 0;  // ms
};

// Ctrl+S as the editor runs it: the request on the main thread, the worker on its own thread,
// until the editor has the outcome.
std::optional<QuickSaveTimes> quick_save(EditorShared& editor, EditorContext& context) {
    QuickSaveTimes times;
    const auto start = Clock::now();
    start_saving_image(editor, context, SaveMode::QuickSave);
    times.hand_over = ms_since(start);
    if (!editor.save_rx) return std::nullopt;
    const RecvResult<SaveOutcome> outcome = editor.save_rx->recv_timeout(std::chrono::seconds(60));
    times.whole = ms_since(start);
    editor.save_rx.reset();
    if (!saved(outcome)) return std::nullopt;
    return times;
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

    // The editor holding the image as a document opened from a file, on its Windows platform.
    auto document = make_document_from_file(image);
    if (!document) return std::fprintf(stderr, "%s\n", document.error().c_str()), 1;
    EditorShared editor;
    editor.document = std::make_shared<EditorDocument>(std::move(*document));
    editor.settings.screenshot_dir = folder;
    const std::unique_ptr<EditorPlatform> platform = make_editor_platform(nullptr, std::make_unique<NoWindows>(), nullptr);
    EditorContext context{*platform, RepaintHandle()};

    // Interleaved, so that a busy moment of the machine falls on all alike; the first round
    // warms each up and is left out of all. Every copy starts from an empty clipboard.
    std::vector<double> encode, copy, hand_over, image_copy, save_hand_over, worker, save;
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

        // Ctrl+S, then the worker's body alone, then the copy of the image that the editor
        // no longer makes.
        const std::optional<QuickSaveTimes> quick = quick_save(editor, context);
        if (!quick) return std::fprintf(stderr, "the quick save failed\n"), 1;
        start = Clock::now();
        if (!run_worker(folder, editor.document->rendered.share())) return std::fprintf(stderr, "the worker failed\n"), 1;
        const double worked = ms_since(start);
        start = Clock::now();
        RgbaBitmap own = *editor.document->rendered;
        const double copied_image = ms_since(start);
        own = {};
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);

        if (i == 0) continue;
        encode.push_back(encoded);
        copy.push_back(clipped);
        hand_over.push_back(*handed);
        image_copy.push_back(copied_image);
        save_hand_over.push_back(quick->hand_over);
        worker.push_back(worked);
        save.push_back(quick->whole);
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
    line("quick save: Ctrl+S until the editor has the outcome", median(save), " (goal: at most 1.12x)");
    line("  of it, the editor handing its image to the worker", median(save_hand_over), "");
    line("  the worker alone: name, folder, encode, write, move", median(worker), "");
    line("the image copy that the hand-over no longer makes", median(image_copy), "");
    return 0;
}

}  // namespace
}  // namespace zelmot

int main(int argc, char** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return zelmot::run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 9);
}
