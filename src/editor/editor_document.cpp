/*
 * Applies changes to an annotated image and keeps the drawn result, the history and the generation
 * number in step. A stored change first takes a snapshot, then alters the annotations or the crop,
 * and ends in a full redraw from the base or, for a new annotation, in drawing just that one over
 * the existing result. Snapshots copy a list of shared pointers, so an annotation has to be split
 * off before it is altered, or the history would change with it. Undo and redo trade the current
 * state for a stored one and use the same full redraw.
 */
#include "editor/editor_document.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "editor/annotation_render.h"

namespace zelmot {

namespace {

// Null when the font could not be read; the document still opens, but commit_stroke then drops
// text strokes.
FontPtr load_system_font() {
    std::optional<std::string> bytes = read_system_font();
    return bytes ? FontFace::parse(std::move(*bytes)) : nullptr;
}

void rendered_changed(EditorDocument& doc) { doc.generation = next_image_generation(); }

UndoSnapshot current_state(const EditorDocument& doc) { return {doc.annotations, doc.crop, doc.next_number}; }

// The selection is an index into the list being replaced, so it could point at another annotation
// or past the end. Colour, line width and tool are not part of a snapshot and stay as they are.
void restore(EditorDocument& doc, UndoSnapshot snapshot) {
    doc.annotations = std::move(snapshot.annotations);
    doc.crop = snapshot.crop;
    doc.next_number = snapshot.next_number;
    doc.selection.reset();
    rerender_document(doc);
}

}  // namespace

uint64_t next_image_generation() {
    // Counting starts at 1, so the 0 of a default-constructed document or preview never equals a
    // number given out here.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

CropRect clamp_crop(const CropRect& crop, int32_t width, int32_t height) {
    const int64_t x0 = std::clamp<int64_t>(crop.x(), 0, std::max(width, 0));
    const int64_t y0 = std::clamp<int64_t>(crop.y(), 0, std::max(height, 0));
    // The sum is taken in 64 bits so that a far origin plus a large width cannot overflow. With x0
    // as the lower bound the width is never negative: x -10 and width 30 on a 100 pixel image give
    // x0 0, x1 20, width 20.
    const int64_t x1 = std::clamp<int64_t>(int64_t(crop.x()) + crop.width(), x0, std::max(width, 0));
    const int64_t y1 = std::clamp<int64_t>(int64_t(crop.y()) + crop.height(), y0, std::max(height, 0));
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

EditorDocument build_editor_document(RgbaBitmap base, RgbaBitmap rendered, CropRect crop,
                                     std::optional<ScreenRect> capture_area) {
    EditorDocument doc;
    doc.base = std::move(base);
    doc.rendered = std::move(rendered);
    doc.crop = crop;
    doc.capture_area = capture_area;
    doc.font = load_system_font();
    rendered_changed(doc);
    return doc;
}

// The selection is stored clamped, unlike the rectangle as given: rendered pixels must map
// onto base pixels by the crop's origin, and the canvas sizes the image by the crop.
std::expected<EditorDocument, std::string> make_document_from_capture(RgbaBitmap capture, Rect selection_in_capture,
                                                                      ScreenRect area) {
    const CropRect crop = clamp_crop(selection_in_capture, capture.width, capture.height);
    if (crop.width() <= 0 || crop.height() <= 0) return std::unexpected("выделенная область не попадает на снимок");
    // Cut out before the next line moves the capture away.
    RgbaBitmap part = sub_image(capture, crop.x(), crop.y(), crop.width(), crop.height());
    return build_editor_document(std::move(capture), std::move(part), crop, area);
}

std::expected<EditorDocument, std::string> make_document_from_file(RgbaBitmap image) {
    if (image.empty()) return std::unexpected("изображение пустое");
    const CropRect crop{0, 0, image.width, image.height};
    RgbaBitmap base = image;
    return build_editor_document(std::move(base), std::move(image), crop, std::nullopt);
}

Annotation make_annotation(const EditorDocument& doc, std::vector<ImagePoint> points) {
    Annotation an;
    an.points = std::move(points);
    an.text = doc.text_buffer;
    an.color = doc.color;
    an.line_width = doc.line_width;
    an.blur_strength = doc.blur_strength;
    an.number = doc.next_number;
    an.kind = doc.tool;
    return an;
}

void commit_stroke(EditorDocument& doc) {
    // Taken out and cleared first, so every early return below also leaves the canvas without a
    // stroke.
    std::vector<ImagePoint> stroke = std::move(doc.stroke);
    doc.stroke.clear();
    if (stroke.empty()) return;
    const ImagePoint first = stroke.front(), last = stroke.back();
    if (doc.tool == Tool::Text && (doc.text_buffer.empty() || !doc.font)) return;
    if (doc.tool == Tool::Select) return;  // never an annotation

    if (doc.tool == Tool::Crop) {
        // The stroke is relative to the current crop, hence the added origin; the + 1 counts both
        // end pixels. With the crop at (100, 50), a drag from (30, 40) to (10, 20) gives origin
        // (110, 70) and size 21 by 21.
        const CropRect wanted{doc.crop.x() + std::min(first.x, last.x), doc.crop.y() + std::min(first.y, last.y),
                              std::abs(last.x - first.x) + 1, std::abs(last.y - first.y) + 1};
        // Kept inside the image, and never empty: the canvas needs at least one pixel.
        const CropRect crop = clamp_crop(wanted, doc.base.width, doc.base.height);
        // Checked before the snapshot, so a rejected crop adds no undo step and keeps redo.
        if (crop.width() <= 0 || crop.height() <= 0) return;
        push_undo_snapshot(doc);
        doc.crop = crop;
        rerender_document(doc);
        return;
    }

    push_undo_snapshot(doc);
    auto an = std::make_shared<Annotation>(make_annotation(doc, std::move(stroke)));
    // Drawn while the points are still rendered pixels; shifting them to base pixels first would
    // displace the drawing by the crop's origin.
    render_annotations(*an, doc.rendered.for_edit(), doc.font.get());
    for (ImagePoint& p : an->points) p = {p.x + doc.crop.x(), p.y + doc.crop.y()};
    doc.annotations.push_back(std::move(an));
    // Raised only after the annotation took its number; the snapshot above holds the old value, so
    // undo hands the number out again.
    if (doc.tool == Tool::Numbering) doc.next_number += 1;
    rendered_changed(doc);
}

void push_undo_snapshot(EditorDocument& doc) {
    while (doc.undo.size() >= kUndoSteps) doc.undo.pop_front();
    doc.undo.push_back(current_state(doc));
    doc.redo.clear();
}

void rerender_document(EditorDocument& doc) {
    const FontFace* font = doc.font.get();
    const CropRect cut = clamp_crop(doc.crop, doc.base.width, doc.base.height);
    RgbaBitmap image = doc.base;
    // Stored points are base pixels, so drawing goes over the whole base and the cut comes last.
    for (const AnnotationPtr& an : doc.annotations) render_annotations(*an, image, font);
    if (cut == CropRect{0, 0, image.width, image.height}) {
        doc.rendered = std::move(image);
    } else {
        doc.rendered = sub_image(image, cut.x(), cut.y(), cut.width(), cut.height());
    }
    rendered_changed(doc);
}

bool has_edit_under_way(const EditorDocument& doc) {
    return !doc.stroke.empty() || doc.move_drag || doc.resize_drag || doc.frame_drag ||
           (doc.text_edit.open && !doc.text_buffer.empty()) || doc.number_edit.open;
}

Annotation& annotation_for_edit(EditorDocument& doc, size_t index) {
    AnnotationPtr& slot = doc.annotations.at(index);
    // A count above one means a snapshot holds the annotation too. Callers push their snapshot
    // first: that raises the count, forces the copy here and leaves the old look in the history.
    if (slot.use_count() > 1) slot = std::make_shared<Annotation>(*slot);
    return *slot;
}

void undo_last_change(EditorDocument& doc) {
    if (doc.undo.empty()) return;
    UndoSnapshot snapshot = std::move(doc.undo.back());
    doc.undo.pop_back();
    // Must precede restore, which overwrites the state recorded here.
    doc.redo.push_back(current_state(doc));
    restore(doc, std::move(snapshot));
}

void redo_last_change(EditorDocument& doc) {
    if (doc.redo.empty()) return;
    UndoSnapshot snapshot = std::move(doc.redo.back());
    doc.redo.pop_back();
    // Undo and redo together never hold more than the limit: every new change empties redo.
    doc.undo.push_back(current_state(doc));
    restore(doc, std::move(snapshot));
}

void clear_annotations(EditorDocument& doc) {
    push_undo_snapshot(doc);
    doc.annotations.clear();
    doc.next_number = 1;
    doc.selection.reset();
    rerender_document(doc);
}

void recolor_selected(EditorDocument& doc, Rgba8 color) {
    doc.color = color;
    // The new colour is kept for later shapes even when this returns; the index is checked because
    // the list may have become shorter than the selection.
    if (doc.tool != Tool::Select || !doc.selection || *doc.selection >= doc.annotations.size()) return;
    push_undo_snapshot(doc);
    annotation_for_edit(doc, *doc.selection).color = color;
    rerender_document(doc);
}

}  // namespace zelmot
