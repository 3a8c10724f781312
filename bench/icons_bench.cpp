// The icon work done while painting native windows (masks) and once per run (the glyphs).
#include <benchmark/benchmark.h>

#include "icons/app_icon_art.h"
#include "icons/icon_set.h"
#include "icons/vector_raster.h"

namespace {

void BM_IconMask(benchmark::State& state) {
    const zelmot::IconAsset& icon = zelmot::icon_asset("icon-action-settings");
    const int n = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(zelmot::make_icon_mask(icon, n));
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_IconMask)->Arg(16)->Arg(20)->Arg(23)->Arg(32)->Arg(48);

// Drawing all 36 glyphs, as the first use of the icon set does.
void BM_DrawGlyph(benchmark::State& state) {
    using namespace zelmot::vec;
    for (auto _ : state) {
        Canvas canvas(64, 64, 1.0);
        canvas.fill(unite(ring({32, 32}, 22, 4), disc({32, 21}, 3)), Paint::solid({1, 1, 1, 1}));
        benchmark::DoNotOptimize(canvas.to_white_glyph());
    }
}
BENCHMARK(BM_DrawGlyph);

void BM_AppIcon256(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zelmot::draw_app_icon(256));
}
BENCHMARK(BM_AppIcon256)->Unit(benchmark::kMillisecond);

}  // namespace
