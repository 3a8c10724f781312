// PNG encoding of a 4K screenshot, side by side with ImageMagick's convert of the same
// pixels (default settings), each reporting the file size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/image_codecs.h"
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
