// The editor's drawing on a 3840 x 2160 document, next to plain copies of the same pixels:
// the glass backdrop of a first frame, one commit of each kind, a full re-render with 100
// mixed annotations, the largest blur of a 1000 x 1000 region (on all its threads and on
// one), and canvas frames: a dragged shape's preview on an empty document and a dragged
// rectangle over 100 annotations (beside a copy of the region its preview covers), and a
// select-tool frame over 100 annotations.
#include <benchmark/benchmark.h>

#include <random>

#include "editor/annotation_render.h"
#include "editor/editor_canvas.h"
#include "editor/editor_document.h"
#include "editor/fast_blur.h"
#include "base/platform.h"
#include "editor/window/editor_host.h"

namespace zelmot {
namespace {

constexpr int32_t kWidth = 3840, kHeight = 2160;

RgbaBitmap screen_like() {
    std::mt19937 rng(11);
    RgbaBitmap b(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = b.row(y);
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t noise = uint8_t(rng() & 15);
            row[x * 4 + 0] = uint8_t(x / 16 + noise), row[x * 4 + 1] = uint8_t(y / 9 + noise);
            row[x * 4 + 2] = uint8_t(200 - noise), row[x * 4 + 3] = 255;
        }
    }
    return b;
}

const RgbaBitmap& base_image() {
    static const RgbaBitmap image = screen_like();
    return image;
}

FontPtr bench_font() {
    std::optional<std::string> bytes = read_system_font();
    if (!bytes) {
        auto dejavu = read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (dejavu) bytes = std::move(*dejavu);
    }
    return bytes ? FontFace::parse(std::move(*bytes)) : nullptr;
}

EditorDocument bench_document() {
    auto doc = make_document_from_file(base_image());
    doc->font = bench_font();
    doc->text_buffer = "Проверка текста\nвторая строка";
    return std::move(*doc);
}

// A typical stroke of each kind: a shape across a good part of the screen.
std::vector<ImagePoint> stroke_for(Tool tool, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (tool == Tool::Pen || tool == Tool::Removal) {
        std::vector<ImagePoint> pts;
        for (int32_t i = 0; i <= 200; ++i) pts.push_back({x + i * w / 200, y + (i % 40 < 20 ? i % 20 : 20 - i % 20) * h / 20});
        return pts;
    }
    return {{x, y}, {x + w / 2, y + h / 3}, {x + w, y + h}};
}

void BM_CopyDocumentPixels(benchmark::State& state) {
    const RgbaBitmap& image = base_image();
    for (auto _ : state) {
        RgbaBitmap copy = image;
        benchmark::DoNotOptimize(copy.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size()));
}
BENCHMARK(BM_CopyDocumentPixels)->Unit(benchmark::kMillisecond);

// The glass panels' backdrop, made on a screenshot's first editor frame from the whole capture.
void BM_GlassBackdropOfCapture(benchmark::State& state) {
    const RgbaBitmap& image = base_image();
    for (auto _ : state) {
        RgbaBitmap backdrop = make_backdrop_image(image);
        benchmark::DoNotOptimize(backdrop.pixels.data());
    }
}
BENCHMARK(BM_GlassBackdropOfCapture)->Unit(benchmark::kMillisecond);

void BM_CommitOneAnnotation(benchmark::State& state) {
    const Tool tool = Tool(state.range(0));
    state.SetLabel(std::string(tool_info(tool).settings_id) + " " + std::string(tool_info(tool).arrow_style));
    EditorDocument doc = bench_document();
    doc.line_width = 8;
    doc.blur_strength = 35.0f;
    const bool small = tool == Tool::Text || tool >= Tool::Numbering;
    for (auto _ : state) {
        doc.tool = tool;
        doc.stroke = small ? std::vector<ImagePoint>{{900, 700}} : stroke_for(tool, 600, 400, 1200, 800);
        commit_stroke(doc);
        state.PauseTiming();
        doc.annotations.clear();
        doc.undo.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitOneAnnotation)->DenseRange(0, 15)->DenseRange(18, 23)->Unit(benchmark::kMillisecond);

// 100 annotations of every kind at random places, each committed (drawn into `rendered`).
void add_hundred_mixed_annotations(EditorDocument& doc) {
    std::mt19937 rng(5);
    const Tool kinds[] = {Tool::Pen, Tool::Line, Tool::ArrowNormal, Tool::ArrowOpen, Tool::ArrowHollow,
                          Tool::ArrowDouble, Tool::ArrowWide, Tool::Rectangle, Tool::FilledRectangle,
                          Tool::RoundedRectangle, Tool::Ellipse, Tool::Triangle, Tool::Diamond,
                          Tool::SpeechBubble, Tool::Blur, Tool::Removal, Tool::Text, Tool::Numbering,
                          Tool::SmileyHappy, Tool::SmileySad, Tool::SmileyWink, Tool::SmileySurprised};
    for (int i = 0; i < 100; ++i) {
        const Tool tool = kinds[size_t(i) % std::size(kinds)];
        const int32_t w = 80 + int32_t(rng() % 320), h = 60 + int32_t(rng() % 240);
        const int32_t x = int32_t(rng() % uint32_t(kWidth - w)), y = int32_t(rng() % uint32_t(kHeight - h));
        doc.tool = tool;
        doc.line_width = 2 + uint32_t(rng() % 12);
        const bool small = tool == Tool::Text || tool >= Tool::Numbering;
        doc.stroke = small ? std::vector<ImagePoint>{{x, y}} : stroke_for(tool, x, y, w, h);
        commit_stroke(doc);
    }
}

void BM_RerenderHundredAnnotations(benchmark::State& state) {
    EditorDocument doc = bench_document();
    add_hundred_mixed_annotations(doc);
    for (auto _ : state) {
        rerender_document(doc);
        benchmark::DoNotOptimize(doc.rendered->pixels.data());
    }
}
BENCHMARK(BM_RerenderHundredAnnotations)->Unit(benchmark::kMillisecond);

// One dragged frame of a shape tool: the stroke gains a point and its preview is made again.
void run_dragged_shape_frames(benchmark::State& state, EditorDocument& doc, Tool tool) {
    doc.tool = tool;
    doc.line_width = 8;
    const CanvasGeometry geo = place_canvas_image(doc, RectF::from_edges(0, 0, float(kWidth), float(kHeight)), 1);
    const std::vector<CanvasHandle> handles = canvas_handles(doc, geo);
    CanvasInput in;
    in.canvas.dragged = true;
    in.canvas.hovered = true;
    doc.stroke = {{600, 400}};
    int32_t step = 0;
    for (auto _ : state) {
        in.canvas_pointer = PointF{float(1400 + (step & 1)), float(1000 + (step & 1))};
        ++step;
        const CanvasFrame out = run_canvas_tools(doc, geo, handles, in);
        benchmark::DoNotOptimize(out.show_preview);
    }
}

void BM_CanvasDraggedShapeFrame(benchmark::State& state) {
    const Tool tool = Tool(state.range(0));
    state.SetLabel(std::string(tool_info(tool).settings_id));
    EditorDocument doc = bench_document();
    run_dragged_shape_frames(state, doc, tool);
}
BENCHMARK(BM_CanvasDraggedShapeFrame)->Arg(int(Tool::Rectangle))->Arg(int(Tool::ArrowWide))->Arg(int(Tool::Pen))->Unit(benchmark::kMillisecond);

// The same rectangle dragged over a document that already holds 100 annotations (goal: a
// frame well under 16 ms), beside its floor: a plain copy of the pixels its preview covers.
void BM_CanvasDraggedRectangleHundredAnnotations(benchmark::State& state) {
    EditorDocument doc = bench_document();
    add_hundred_mixed_annotations(doc);
    run_dragged_shape_frames(state, doc, Tool::Rectangle);
}
BENCHMARK(BM_CanvasDraggedRectangleHundredAnnotations)->Unit(benchmark::kMillisecond);

void BM_CopyDraggedRectangleRegion(benchmark::State& state) {
    EditorDocument doc = bench_document();
    add_hundred_mixed_annotations(doc);
    doc.tool = Tool::Rectangle;
    doc.line_width = 8;
    doc.stroke = {{600, 400}, {1400, 1000}};
    const CanvasGeometry geo = place_canvas_image(doc, RectF::from_edges(0, 0, float(kWidth), float(kHeight)), 1);
    CanvasInput in;
    in.canvas.dragged = true;
    in.canvas.hovered = true;
    in.canvas_pointer = PointF{1401, 1001};
    (void)run_canvas_tools(doc, geo, canvas_handles(doc, geo), in);
    if (!doc.preview) return state.SkipWithError("no preview");
    const ShapePreview region = *doc.preview;
    state.SetLabel(std::to_string(region.pixels.width) + " x " + std::to_string(region.pixels.height));
    for (auto _ : state) {
        RgbaBitmap copy = sub_image(*doc.rendered, region.x0, region.y0, region.pixels.width, region.pixels.height);
        benchmark::DoNotOptimize(copy.pixels.data());
    }
}
BENCHMARK(BM_CopyDraggedRectangleRegion)->Unit(benchmark::kMillisecond);

// A select-tool frame with a selection: hit boxes (texts measured) and the corner handles.
void BM_CanvasSelectFrameHundredAnnotations(benchmark::State& state) {
    EditorDocument doc = bench_document();
    std::mt19937 rng(7);
    const Tool kinds[] = {Tool::Rectangle, Tool::ArrowNormal, Tool::Pen, Tool::Text, Tool::Numbering};
    for (int i = 0; i < 100; ++i) {
        doc.tool = kinds[size_t(i) % std::size(kinds)];
        const int32_t x = int32_t(rng() % 3000), y = int32_t(rng() % 1800);
        doc.stroke = doc.tool == Tool::Text || doc.tool == Tool::Numbering ? std::vector<ImagePoint>{{x, y}}
                                                                           : stroke_for(doc.tool, x, y, 300, 200);
        commit_stroke(doc);
    }
    doc.tool = Tool::Select;
    doc.selection = 50;
    const CanvasGeometry geo = place_canvas_image(doc, RectF::from_edges(0, 0, 1920, 1080), 1);
    CanvasInput in;
    in.canvas.hovered = true;
    in.canvas_pointer = PointF{700, 500};
    for (auto _ : state) {
        const std::vector<CanvasHandle> handles = canvas_handles(doc, geo);
        in.handles.assign(handles.size(), {});
        const CanvasFrame out = run_canvas_tools(doc, geo, handles, in);
        benchmark::DoNotOptimize(out.selection_outline);
    }
}
BENCHMARK(BM_CanvasSelectFrameHundredAnnotations)->Unit(benchmark::kMicrosecond);

void BM_CopyBlurRegion(benchmark::State& state) {
    const RgbaBitmap& image = base_image();
    for (auto _ : state) {
        RgbaBitmap region = sub_image(image, 1000, 500, 1000, 1000);
        benchmark::DoNotOptimize(region.pixels.data());
    }
}
BENCHMARK(BM_CopyBlurRegion)->Unit(benchmark::kMillisecond);

void BM_BlurRegionLargestStrength(benchmark::State& state) {
    RgbaBitmap image = base_image();
    Annotation blur;
    blur.kind = Tool::Blur;
    blur.points = {{1000, 500}, {1999, 1499}};
    blur.blur_strength = 35.0f;
    for (auto _ : state) {
        render_annotations(blur, image, nullptr);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_BlurRegionLargestStrength)->Unit(benchmark::kMillisecond);

// The same on the calling thread alone, to tell the vector code from the threads.
void BM_BlurRegionLargestStrengthOneThread(benchmark::State& state) {
    set_blur_limits(BlurVectors::Avx2, 1);
    BM_BlurRegionLargestStrength(state);
    set_blur_limits(BlurVectors::Avx2, 0);
}
BENCHMARK(BM_BlurRegionLargestStrengthOneThread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelmot
