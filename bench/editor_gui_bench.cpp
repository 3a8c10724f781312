// One editor canvas frame through the GUI layer on a 3840 x 2160 screenshot: the toolkit's
// frame with the canvas reading the pointer, the dragged rectangle's preview made and handed
// to the texture service (the headless one copies it, as an upload would), the image and
// the handles painted into draw lists. Rasterising the draw lists is the GPU's and is left
// out. Beside it the same frame with the pointer resting over the image, nothing dragged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

#include "editor/editor_canvas_gui.h"
#include "editor/editor_document.h"
#include "support/headless_gui.h"
#include "screenshot_fixture.h"

namespace zelmot {
namespace {

constexpr int32_t kWidth = 3840, kHeight = 2160;

// 100 rectangles, arrows and pen strokes committed at random places.
void add_hundred_annotations(EditorDocument& doc) {
    std::mt19937 rng(3);
    const Tool kinds[] = {Tool::Rectangle, Tool::ArrowNormal, Tool::Pen, Tool::Ellipse, Tool::Line};
    for (int i = 0; i < 100; ++i) {
        doc.tool = kinds[size_t(i) % std::size(kinds)];
        const int32_t x = int32_t(rng() % 3400), y = int32_t(rng() % 1800);
        doc.line_width = 2 + uint32_t(rng() % 10);
        if (doc.tool == Tool::Pen) {
            doc.stroke.clear();
            for (int32_t k = 0; k <= 60; ++k) doc.stroke.push_back({x + k * 5, y + (k % 10) * 8});
        } else {
            doc.stroke = {{x, y}, {x + 200, y + 150}, {x + 400, y + 300}};
        }
        commit_stroke(doc);
    }
}

struct CanvasBed {
    test::HeadlessTextures textures;
    test::HeadlessWindow window{textures, kWidth, kHeight};
    EditorDocument doc;

    CanvasBed() {
        auto made = make_document_from_capture(bench::make_screenshot_fixture(kWidth, kHeight), {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight});
        doc = std::move(*made);
        add_hundred_annotations(doc);
        doc.tool = Tool::Rectangle;
        doc.line_width = 8;
    }
    void frame(ImVec2 pointer, bool held) {
        window.frame([&] { run_editor_canvas(doc, ImVec2(38, 32), ImVec2(kWidth - 110.0f, kHeight - 113.0f)); },
                     {pointer, held});
        textures.presented();  // released textures go, as after a presented frame
    }
};

void BM_CanvasGuiFrameDraggingRectangleHundredAnnotations(benchmark::State& state) {
    CanvasBed bed;
    // Press, then move far enough for the drag to start.
    bed.frame({600, 400}, false);
    bed.frame({600, 400}, true);
    bed.frame({700, 500}, true);
    bed.frame({1000, 800}, true);
    if (bed.doc.stroke.empty()) return state.SkipWithError("the drag did not start a stroke");
    const size_t uploads_before = bed.textures.created_count();
    int step = 0;
    for (auto _ : state) {
        const float d = float(step++ & 1);
        bed.frame({1400 + d, 1000 + d}, true);
    }
    if (bed.doc.annotations.size() != 100 || !bed.doc.preview) return state.SkipWithError("the drag ended before the last frame");
    // Every frame makes a new preview and uploads it: one texture a frame.
    state.counters["uploads_per_frame"] =
        double(bed.textures.created_count() - uploads_before) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetLabel("preview " + std::to_string(bed.doc.preview->pixels.width) + " x " +
                   std::to_string(bed.doc.preview->pixels.height));
}
BENCHMARK(BM_CanvasGuiFrameDraggingRectangleHundredAnnotations)->Unit(benchmark::kMillisecond);

void BM_CanvasGuiFrameIdleHundredAnnotations(benchmark::State& state) {
    CanvasBed bed;
    int step = 0;
    for (auto _ : state) {
        const float d = float(step++ & 1);
        bed.frame({1400 + d, 1000 + d}, false);
    }
}
BENCHMARK(BM_CanvasGuiFrameIdleHundredAnnotations)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelmot
