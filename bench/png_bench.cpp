// PNG encoding of a 4K screenshot, side by side with ImageMagick's convert of the same
// pixels (default settings), each reporting the file size; and beside the same encode, what
// the editor's outputs add to it: the clipboard's bitmap bytes, and a quick save through the
// save worker's own function (the file written beside its place and moved there).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/image_codecs.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "editor/window/clipboard_image.h"
#include "editor/window/editor_save.h"
#include "screenshot_fixture.h"

namespace {

const zelmot::RgbaBitmap& fixture() {
    static const zelmot::RgbaBitmap image = zelmot::bench::make_screenshot_fixture();
    return image;
}

void BM_EncodePng(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        auto png = zelmot::encode_png(fixture());
        if (!png) state.SkipWithError(png.error().c_str());
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bitmap half of Ctrl+C (the PNG half is BM_EncodePng).
void BM_ClipboardDibBytes(benchmark::State& state) {
    for (auto _ : state) {
        auto dib = zelmot::make_clipboard_dib(fixture());
        if (!dib) state.SkipWithError(dib.error().c_str());
        benchmark::DoNotOptimize(dib->data());
    }
}
BENCHMARK(BM_ClipboardDibBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ctrl+S: the worker's body on the editor's image, which it is handed without a copy: it
// names the file, makes the folder, encodes and writes it whole. The file goes after each
// run, untimed.
void BM_QuickSaveWorker(benchmark::State& state) {
    const auto dir = zelmot::temp_folder() / zelmot::path_from_utf8("zelmot-сохранение-bench");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    const auto image = std::make_shared<const zelmot::RgbaBitmap>(fixture());
    for (auto _ : state) {
        auto [tx, rx] = zelmot::make_channel<zelmot::SaveOutcome>();
        zelmot::SaveJob job{std::move(tx), dir, image, zelmot::RepaintHandle(), zelmot::SaveMode::QuickSave};
        zelmot::run_save_screenshot_thread(std::move(job), nullptr);
        auto outcome = rx.try_recv();
        if (!outcome.value || !std::holds_alternative<zelmot::SaveSaved>(*outcome.value)) {
            state.SkipWithError("the quick save failed");
            break;
        }
        state.PauseTiming();
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(entry.path(), ec);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_QuickSaveWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvert(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "zelmot-png-bench";
    std::filesystem::create_directories(dir);
    const auto raw = dir / "fixture.rgba", out = dir / "convert.png";
    {
        std::ofstream file(raw, std::ios::binary);
        file.write(reinterpret_cast<const char*>(fixture().pixels.data()), std::streamsize(fixture().pixels.size()));
    }
    const std::string command = "convert -size " + std::to_string(fixture().width) + "x" +
                                std::to_string(fixture().height) + " -depth 8 rgba:" + raw.string() + " " +
                                out.string() + " 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed (ImageMagick missing?)");
    }
    std::error_code ec;
    state.counters["bytes"] = double(std::filesystem::file_size(out, ec));
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ImageMagickConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
