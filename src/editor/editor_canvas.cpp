/*
 * Turns one frame of pointer and key input into edits of an EditorDocument and a CanvasFrame that
 * says what to draw. begin_canvas_frame comes first, because ending a frame drag changes the crop
 * that the returned geometry depends on; canvas_handles lists the grab areas for that geometry,
 * and run_canvas_tools needs the same list, matched by index with the responses. Strokes and drags
 * live in the document between frames. Edits made directly here push an undo snapshot, change the
 * data and then rerender. Text and number editors are opened by the tools and finished by the two
 * apply functions.
 */
#include "editor/editor_canvas.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/rounding.h"
#include "editor/annotation_render.h"

namespace zelmot {

namespace {

constexpr float kFrameThicknessPixels = 2;      // physical pixels
// This constant and the sizes below down to the move handle are in points and do not follow the
// image scale, so handles stay equally easy to grab at any zoom.
constexpr float kTextBoxPadding = 4;            // points, kinds up to text
constexpr float kCornerSense = 5.5f;            // half-size of an object corner's square
constexpr float kCornerMark = 3;
constexpr float kFrameHandleSense = 6.5f;
constexpr float kFrameHandleMaxSize = 8;
constexpr float kMoveHandleHalfWidth = 55;
constexpr float kMoveHandleTop = 32, kMoveHandleBottom = 6;  // above the image
// The lower limit is positive, so a resize can neither flip an object over nor shrink it to
// nothing.
constexpr float kResizeFactorMin = 0.1f, kResizeFactorMax = 16;
constexpr float kTextLineHeight = 1.24f;
constexpr float kInlineTextMin = 12, kInlineTextMax = 40;
constexpr uint32_t kSizedWidthMax = 100;  // line width of a resized text, badge or smiley

// These tests rely on the numeric order of Tool: everything up to Crop is drawn by dragging,
// Select stands alone, and everything from Text on is placed by a click. A new tool inserted at
// the wrong place would silently change its behaviour.
bool is_drawing_tool(Tool t) { return uint8_t(t) <= uint8_t(Tool::Crop); }
bool is_click_tool(Tool t) { return uint8_t(t) >= uint8_t(Tool::Text); }
bool is_arrow(Tool t) { return t >= Tool::ArrowNormal && t <= Tool::ArrowWide; }
bool is_straight(Tool t) { return t >= Tool::Line && t <= Tool::ArrowWide; }
bool is_sized_kind(Tool t) { return uint8_t(t) >= uint8_t(Tool::Text); }  // text, badges, smileys
bool is_stamp_kind(Tool t) { return uint8_t(t) >= uint8_t(Tool::Numbering); }

// Text, badges and smileys are measured by this height: 2 x line width + 14.
float sized_height(uint32_t line_width) { return 2.0f * float(line_width) + 14.0f; }

RectF square(PointF c, float half) { return RectF::from_edges(c.x - half, c.y - half, c.x + half, c.y + half); }

// std::clamp needs its lower bound not above the upper one, so the rectangle must not be inverted.
PointF clamp_into(PointF p, const RectF& r) {
    return {std::clamp(p.x, r.x(), r.right()), std::clamp(p.y, r.y(), r.bottom())};
}

// A factor between the anchor and the dragged corner; a box without extent keeps its size.
float resize_factor(float pointer, float anchor, float corner) {
    // The span is signed, so it works for corners on either side of the anchor: anchor 100, corner
    // 200 and pointer 250 give 1.5, and so do anchor 200, corner 100 and pointer 50. A pointer
    // beyond the anchor gives a negative value, which is raised to 0.1.
    const float span = corner - anchor;
    if (span == 0) return 1;
    return std::clamp((pointer - anchor) / span, kResizeFactorMin, kResizeFactorMax);
}

// A handle without a response counts as untouched. The fallback is static, so the returned
// reference stays valid.
const AreaResponse& response_of(const CanvasInput& input, size_t index) {
    static const AreaResponse nothing;
    return index < input.handles.size() ? input.handles[index] : nothing;
}

// The flag tells run_canvas_tools that a tool has chosen a cursor, so its default does not replace
// it. A later call overwrites an earlier one.
void set_cursor(CanvasFrame& out, CanvasCursor cursor) {
    out.cursor = cursor;
    out.cursor_set = true;
}

CanvasCursor corner_cursor(int32_t dir_x, int32_t dir_y) {
    if (dir_x == 0 && dir_y == 0) return CanvasCursor::Grab;
    if (dir_x == 0) return CanvasCursor::ResizeVertical;
    if (dir_y == 0) return CanvasCursor::ResizeHorizontal;
    // Y grows downward, so equal signs mean the top left or bottom right corner.
    return dir_x == dir_y ? CanvasCursor::ResizeNwse : CanvasCursor::ResizeNesw;
}

WindowDragKind window_drag_of(int32_t dx, int32_t dy) {
    static constexpr WindowDragKind table[3][3] = {
        {WindowDragKind::TopLeft, WindowDragKind::Left, WindowDragKind::BottomLeft},
        {WindowDragKind::Top, WindowDragKind::Move, WindowDragKind::Bottom},
        {WindowDragKind::TopRight, WindowDragKind::Right, WindowDragKind::BottomRight},
    };
    // Directions are -1, 0 or 1 and are shifted to 0 to 2; the first index is horizontal. (1, -1)
    // reads table[2][0], the top right.
    return table[dx + 1][dy + 1];
}

// [SECTION] Drawing tools

void build_preview(EditorDocument& doc) {
    // Copies only the part of the image around the stroke and draws the unfinished object into
    // that copy, so a frame's cost follows the stroke's extent and not the image's. The stroke
    // must not be empty.
    const int32_t w = doc.rendered->width, h = doc.rendered->height;
    int64_t min_x = doc.stroke.front().x, max_x = min_x, min_y = doc.stroke.front().y, max_y = min_y;
    for (const ImagePoint& p : doc.stroke) {
        min_x = std::min<int64_t>(min_x, p.x), max_x = std::max<int64_t>(max_x, p.x);
        min_y = std::min<int64_t>(min_y, p.y), max_y = std::max<int64_t>(max_y, p.y);
    }
    // Room for what is drawn beyond the points. At width 5 an arrow gets 36 pixels and other
    // shapes 15, which takes in the speech bubble's tail, 12 below the box plus half the line
    // width.
    const int64_t pad = is_arrow(doc.tool) ? int64_t(doc.line_width) * 4 + 16 : int64_t(doc.line_width / 2) + 13;
    const int64_t x0 = std::max<int64_t>(min_x - pad, 0), y0 = std::max<int64_t>(min_y - pad, 0);
    const int64_t left = std::min<int64_t>(x0, w), top = std::min<int64_t>(y0, h);
    // The largest point is inclusive, hence the + 1. A stroke beyond the image gives a negative
    // size here, which is raised to 0 below and leaves the preview empty.
    const int64_t cut_w = std::min(std::min<int64_t>(max_x + pad + 1, w) - x0, w - left);
    const int64_t cut_h = std::min(std::min<int64_t>(max_y + pad + 1, h) - y0, h - top);
    ShapePreview preview;
    preview.pixels = sub_image(*doc.rendered, int32_t(left), int32_t(top), int32_t(std::max<int64_t>(cut_w, 0)),
                               int32_t(std::max<int64_t>(cut_h, 0)));
    preview.x0 = int32_t(x0);
    preview.y0 = int32_t(y0);
    preview.generation = next_image_generation();
    std::vector<ImagePoint> points = doc.stroke;
    // render_annotations expects points in the pixels of its own bitmap: with x0 at 35, a stroke
    // point at 50 becomes 15. A copy is shifted because the stroke itself must keep its image
    // coordinates.
    for (ImagePoint& p : points) p = {p.x - preview.x0, p.y - preview.y0};
    if (!preview.pixels.empty()) render_annotations(make_annotation(doc, std::move(points)), preview.pixels, doc.font.get());
    doc.preview = std::move(preview);
}

// A drag start begins the stroke, each further frame of the drag may add a point, and the drag's
// end commits it. Until then only the draft fields or the preview show it.
void run_drawing_tool(EditorDocument& doc, const CanvasGeometry& geo, const CanvasInput& in, CanvasFrame& out) {
    if (in.canvas.drag_started && in.pointer.press_origin) {
        // The stroke begins where the button went down, which need not be where the pointer is by
        // now.
        doc.stroke = {geo.pixel_at(*in.pointer.press_origin)};
        doc.preview.reset();
    }
    bool added = false;
    if (!doc.stroke.empty() && (in.canvas.dragged || in.canvas.drag_stopped) && in.canvas_pointer) {
        ImagePoint q = geo.pixel_at(*in.canvas_pointer);
        // Shift locks a line or arrow to the axis with the larger movement. From (10, 10), a
        // pointer at (14, 30) becomes (10, 30); equal movements give a horizontal line.
        if (is_straight(doc.tool) && in.shift_held) {
            const ImagePoint s = doc.stroke.front();
            if (std::abs(q.x - s.x) < std::abs(q.y - s.y)) {
                q.x = s.x;
            } else {
                q.y = s.y;
            }
        }
        // Compared after the shift lock, so movement that the lock cancels adds no point and
        // causes no rebuild.
        if (q != doc.stroke.back()) {
            doc.stroke.push_back(q);
            added = true;
        }
    }
    // Handled after the point above is added, so the release position belongs to the committed
    // stroke.
    if (in.canvas.drag_stopped) {
        doc.preview.reset();
        commit_stroke(doc);
        return;
    }
    if (doc.stroke.empty()) return;
    out.draft_width = std::max(float(doc.line_width) * geo.scale, 1.0f);
    out.draft_color = drawing_color(doc.color);
    // Three kinds of draft: blur and crop show a box from the first to the last point, removal
    // shows its path, and the other tools show rendered pixels. Those are rebuilt only when a
    // point was added or no preview exists, so a resting pointer costs nothing.
    if (doc.tool == Tool::Blur || doc.tool == Tool::Crop) {
        out.draft_box = RectF::spanning(geo.screen_of(doc.stroke.front()), geo.screen_of(doc.stroke.back()));
    } else if (doc.tool == Tool::Removal) {
        for (const ImagePoint& p : doc.stroke) out.draft_path.push_back(geo.screen_of(p));
    } else if (added || !doc.preview) {
        build_preview(doc);
    }
}

void run_click_tool(EditorDocument& doc, const CanvasGeometry& geo, const CanvasInput& in) {
    // An open editor stays where it is: the press only takes its focus, which applies it (and
    // closes it before the release), so the click that ends that press opens no other.
    if (in.canvas.pressed) doc.press_took_text_focus = doc.text_edit.open;
    if (!in.canvas.clicked || !in.canvas_pointer) return;
    const ImagePoint q = geo.pixel_at(*in.canvas_pointer);
    if (doc.tool == Tool::Text) {
        if (doc.text_edit.open || doc.press_took_text_focus) return;
        doc.text_buffer.clear();
        // No annotation index marks this as a new text; apply_text_editor tells it from an edit by
        // that. The anchor is in pixels of the cropped image, like a stroke point.
        doc.text_edit = {true, q, true, std::nullopt};
        return;
    }
    // Badges and smileys need no drag: the click becomes a stroke of one point and is committed at
    // once.
    doc.stroke = {q};
    commit_stroke(doc);
}

// [SECTION] Select tool

void finish_resize(EditorDocument& doc, const CanvasGeometry& geo, const ResizeDrag& drag, const RectF& n,
                   float sx, float sy) {
    // The snapshot has to be taken before the annotation is opened for editing, or undo would have
    // nothing older to return to.
    push_undo_snapshot(doc);
    Annotation& an = annotation_for_edit(doc, drag.annotation);
    const RectF& r = geo.image;
    const float scale = geo.scale;
    for (ImagePoint& p : an.points) {
        const float screen_x = r.x() + float(p.x - doc.crop.x()) * scale;
        const float screen_y = r.y() + float(p.y - doc.crop.y()) * scale;
        // The point is taken to the screen, scaled about the old box's top left, placed relative
        // to the new box and converted back. At scale 1 with the image at 0 and no crop, a point
        // at 140 in a box from 100, stretched by 1.5 with its left edge kept, lands at 40 x 1.5 +
        // 100 = 160.
        const int32_t x = round_to_i32(((screen_x - drag.left) * sx + n.x() - r.x()) / scale);
        const int32_t y = round_to_i32(((screen_y - drag.top) * sy + n.y() - r.y()) / scale);
        // Points are stored relative to the uncropped source, so the crop offset is added back and
        // the limit is the source's size and not the crop's. The inner max keeps the range valid
        // for an empty source.
        p.x = int32_t(std::clamp<int64_t>(int64_t(doc.crop.x()) + x, 0, std::max(doc.base.width - 1, 0)));
        p.y = int32_t(std::clamp<int64_t>(int64_t(doc.crop.y()) + y, 0, std::max(doc.base.height - 1, 0)));
    }
    if (is_sized_kind(an.kind)) {
        // The text height 2 x width + 14 follows the vertical factor.
        const int32_t width = round_to_i32((sy * sized_height(an.line_width) - 14.0f) * 0.5f);
        // Width 5 means height 24; doubled to 48 it gives width 17. Strong shrinking would give a
        // negative width, so 1 is the least.
        an.line_width = uint32_t(std::clamp<int32_t>(width, 1, int32_t(kSizedWidthMax)));
    }
    rerender_document(doc);
}

void run_resize(EditorDocument& doc, const CanvasGeometry& geo, const RectF& b, const CanvasInput& in,
                CanvasFrame& out) {
    // A copy, because the drag is cleared before finish_resize uses it.
    const ResizeDrag drag = *doc.resize_drag;
    if (in.pointer.position) {
        const PointF corners[4] = {{b.x(), b.y()}, {b.right(), b.y()}, {b.right(), b.bottom()}, {b.x(), b.bottom()}};
        // Corners run clockwise from the top left, in the order canvas_handles numbers them, so
        // flipping bit 1 gives the opposite one: 0 with 2, 1 with 3. That opposite corner stays
        // fixed during the drag.
        const PointF k = corners[drag.corner & 3], o = corners[(drag.corner ^ 2) & 3];
        const PointF p = clamp_into(*in.pointer.position, geo.image);
        const float sx = resize_factor(p.x, o.x, k.x), sy = resize_factor(p.y, o.y, k.y);
        const PointF moved{o.x + (k.x - o.x) * sx, o.y + (k.y - o.y) * sy};
        const RectF n = RectF::spanning(o, moved);
        // Until the release only this outline follows the pointer; the annotation itself is
        // untouched.
        out.resize_outline = n;
        if (in.pointer.released) {
            doc.resize_drag.reset();
            finish_resize(doc, geo, drag, n, sx, sy);
        }
    }
    // With the button up and no pointer position the resize was not applied above, so it is
    // dropped here without changing the object.
    if (!in.pointer.primary_held) doc.resize_drag.reset();
}

void finish_move(EditorDocument& doc, MoveDrag drag) {
    const Annotation& an = *doc.annotations[drag.annotation];
    if (an.points.empty()) return;
    // The object moves as a whole: the movement is limited by the extent of all its points, since
    // clamping each point on its own would distort the shape.
    int32_t min_x = an.points.front().x, max_x = min_x, min_y = an.points.front().y, max_y = min_y;
    for (const ImagePoint& p : an.points) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    // Every point stays inside the source image.
    const int64_t dx = std::clamp<int64_t>(drag.dx, -int64_t(min_x), std::max<int64_t>(int64_t(doc.base.width) - 1 - max_x, -int64_t(min_x)));
    // Points from y 10 to 40 in a source 100 high allow a movement of -10 to 59. For an object
    // larger than the source the upper bound would fall below the lower one, which std::clamp does
    // not permit, so it is raised to the lower.
    const int64_t dy = std::clamp<int64_t>(drag.dy, -int64_t(min_y), std::max<int64_t>(int64_t(doc.base.height) - 1 - max_y, -int64_t(min_y)));
    push_undo_snapshot(doc);
    for (ImagePoint& p : annotation_for_edit(doc, drag.annotation).points) {
        p = {int32_t(p.x + dx), int32_t(p.y + dy)};
    }
    rerender_document(doc);
}

void run_move(EditorDocument& doc, const CanvasGeometry& geo, size_t index, const RectF& b, const CanvasInput& in,
              CanvasFrame& out) {
    // A movement begun on another object must not carry over to the newly selected one.
    if (doc.move_drag && doc.move_drag->annotation != index) doc.move_drag.reset();
    if (in.canvas.dragged) {
        if (!doc.move_drag) doc.move_drag = MoveDrag{index, 0, 0};
        // Each frame's movement is rounded on its own.
        doc.move_drag->dx += round_to_i32(in.drag_delta.x / geo.scale);
        doc.move_drag->dy += round_to_i32(in.drag_delta.y / geo.scale);
    }
    // The outline is offset by whole image pixels scaled to the screen, so it shows where the
    // object will land, apart from the limit finish_move applies at the end.
    const float ox = doc.move_drag ? float(doc.move_drag->dx) * geo.scale : 0;
    const float oy = doc.move_drag ? float(doc.move_drag->dy) * geo.scale : 0;
    out.selection_outline = RectF::from_edges(b.x() + ox, b.y() + oy, b.right() + ox, b.bottom() + oy);
    if (in.canvas.drag_stopped && doc.move_drag) {
        const MoveDrag drag = *doc.move_drag;
        doc.move_drag.reset();
        finish_move(doc, drag);
    }
}

void run_select_tool(EditorDocument& doc, const CanvasGeometry& geo, const std::vector<CanvasHandle>& handles,
                     const CanvasInput& in, CanvasFrame& out) {
    // One box per annotation in the same order, so an index into the boxes is also an index into
    // doc.annotations.
    const std::vector<RectF> boxes = annotation_hit_boxes(doc, geo.image, geo.scale);
    if (in.canvas.clicked || in.canvas.drag_started) {
        // The press position comes first, because the pointer may have left the object by the time
        // a drag is reported.
        const std::optional<PointF> at = in.pointer.press_origin ? in.pointer.press_origin : in.canvas_pointer;
        if (at) {
            doc.selection.reset();
            // Walks backward, so where boxes overlap the object latest in the list wins. The
            // condition tests before it decrements, which ends the unsigned count correctly at 0
            // and for an empty list. With no hit the selection stays cleared.
            for (size_t i = boxes.size(); i-- > 0;) {
                if (boxes[i].contains_with_edges(*at)) {
                    doc.selection = i;
                    break;
                }
            }
        }
    }
    // The selection can outlive its object, for example after an undo, so the index is checked
    // before each use of the list.
    if (!doc.selection || *doc.selection >= boxes.size()) {
        doc.move_drag.reset();
        return;
    }
    const size_t index = *doc.selection;
    const RectF b = boxes[index];
    const Annotation& an = *doc.annotations[index];

    if (in.canvas.clicked && in.canvas.double_clicked) {
        if (an.kind == Tool::Numbering) {
            doc.number_edit = {true, index, an.number};
        } else if (an.kind == Tool::Text) {
            doc.text_buffer = an.text;
            const ImagePoint first = an.points.empty() ? ImagePoint{} : an.points.front();
            // The stored point is relative to the source and the editor's anchor to the crop,
            // hence the subtraction. Returning here keeps the same double click from moving or
            // deleting the object.
            doc.text_edit = {true, {first.x - doc.crop.x(), first.y - doc.crop.y()}, true, index};
            return;
        }
    }

    for (size_t h = 0; h < handles.size(); ++h) {
        const CanvasHandle& handle = handles[h];
        // The handles were listed before this frame's click, so they may belong to the previous
        // selection; those are skipped, and a newly selected object gets its corner marks once the
        // list is built again.
        if (handle.kind != HandleKind::ObjectCorner || handle.annotation != index) continue;
        out.corner_marks.push_back(handle.mark);
        const AreaResponse& r = response_of(in, h);
        if (r.hovered) set_cursor(out, handle.cursor);
        if (r.drag_started) doc.resize_drag = ResizeDrag{index, handle.corner, b.x(), b.y(), b.right(), b.bottom()};
    }

    // A resize excludes moving and deleting for that frame. Without the return the same drag could
    // also move the object.
    if (doc.resize_drag && doc.resize_drag->annotation == index) {
        run_resize(doc, geo, b, in, out);
        return;
    }
    doc.resize_drag.reset();
    run_move(doc, geo, index, b, in, out);

    // While something else holds the keyboard, the Delete key is meant for it and must not remove
    // the object.
    if (!in.keyboard_focus_taken && in.delete_pressed && *doc.selection < doc.annotations.size()) {
        push_undo_snapshot(doc);
        doc.annotations.erase(doc.annotations.begin() + std::ptrdiff_t(*doc.selection));
        // Erasing shifts the later indices down, so the old index would now name the next object
        // or none.
        doc.selection.reset();
        doc.move_drag.reset();
        // The outline and marks were already filled in for this frame and would be drawn around an
        // object that no longer exists.
        out.selection_outline.reset();
        out.corner_marks.clear();
        rerender_document(doc);
    }
}

// [SECTION] Frame handles

void run_frame_handles(EditorDocument& doc, const std::vector<CanvasHandle>& handles, const CanvasInput& in,
                       CanvasFrame& out) {
    // Read before the loop, so the handles still count as shown in the frame that starts the drag.
    out.frame_handles = !doc.frame_drag;
    for (size_t h = 0; h < handles.size(); ++h) {
        const CanvasHandle& handle = handles[h];
        if (handle.kind != HandleKind::Frame) continue;
        const AreaResponse& r = response_of(in, h);
        if (r.hovered) set_cursor(out, handle.cursor);
        if (!r.drag_started) continue;
        // With a capture area the drag changes the document's crop and is carried on by
        // begin_canvas_frame. Otherwise the crop stays and the result only asks for a window drag
        // in that direction.
        if (doc.capture_area) {
            if (!in.pointer.press_origin) continue;
            // The starting crop and press position are kept for the whole drag, so each frame
            // computes from the start and rounding errors do not add up.
            doc.frame_drag = FrameDrag{doc.crop, handle.dir_x, handle.dir_y, in.pointer.press_origin->x,
                                       in.pointer.press_origin->y};
            doc.frame_preview = doc.crop;
            out.repaint = true;
        } else {
            out.window_drag = window_drag_of(handle.dir_x, handle.dir_y);
        }
    }
}

// One axis of a frame drag: the edge moved by `delta`, the opposite edge kept.
void drag_edge(int32_t dir, int32_t start, int32_t length, int64_t delta, int32_t limit, int32_t& pos, int32_t& size) {
    // With start 100 and length 50, pulling the near edge by -30 gives position 70 and size 80,
    // while +80 stops at 149 with size 1. Pulling the far edge by 80 with a limit of 200 gives
    // size 100. Direction 0 leaves the axis alone, and the size never falls below 1 when an edge
    // is dragged.
    pos = start, size = length;
    if (dir < 0) {
        pos = int32_t(std::clamp<int64_t>(start + delta, 0, std::max<int64_t>(int64_t(start) + length - 1, 0)));
        size = int32_t(int64_t(start) + length - pos);
    } else if (dir > 0) {
        size = int32_t(std::clamp<int64_t>(length + delta, 1, std::max<int64_t>(int64_t(limit) - start, 1)));
    }
}

CropRect dragged_crop(const FrameDrag& drag, int64_t ddx, int64_t ddy, int32_t base_w, int32_t base_h) {
    const CropRect& s = drag.start_crop;
    // No direction means the move handle: the size stays and the position is limited so the crop
    // remains inside the base. A crop 500 wide in a base of 1920 can start at 1420 at most.
    if (drag.dir_x == 0 && drag.dir_y == 0) {
        return {int32_t(std::clamp<int64_t>(s.x() + ddx, 0, std::max<int64_t>(int64_t(base_w) - s.width(), 0))),
                int32_t(std::clamp<int64_t>(s.y() + ddy, 0, std::max<int64_t>(int64_t(base_h) - s.height(), 0))),
                s.width(), s.height()};
    }
    int32_t x = 0, y = 0, width = 0, height = 0;
    drag_edge(drag.dir_x, s.x(), s.width(), ddx, base_w, x, width);
    drag_edge(drag.dir_y, s.y(), s.height(), ddy, base_h, y, height);
    return {x, y, width, height};
}

}  // namespace

// [SECTION] Geometry

ImagePoint CanvasGeometry::pixel_at(PointF s) const {
    // A position outside the image gives the nearest edge pixel. The upper bound relies on width
    // and height being at least 1, which place_canvas_image ensures. With the image at 20 and
    // scale 0.5, a pointer at 45 gives pixel 50.
    const float fx = std::clamp((s.x - image.x()) / scale, 0.0f, float(width - 1));
    const float fy = std::clamp((s.y - image.y()) / scale, 0.0f, float(height - 1));
    return to_truncated_point({fx, fy});
}

// The counterpart of pixel_at: gives the top left corner of the pixel on screen, not its centre.
PointF CanvasGeometry::screen_of(ImagePoint p) const { return image.origin() + to_point_f(p) * scale; }

CanvasGeometry place_canvas_image(const EditorDocument& doc, RectF available, float ppp) {
    CanvasGeometry g;
    g.ppp = ppp > 0 ? ppp : 1;
    // At least 1, so that the divisions below and the clamp in pixel_at stay valid for an empty
    // image.
    g.width = std::max(doc.rendered->width, 1);
    g.height = std::max(doc.rendered->height, 1);
    if (doc.capture_area) {
        // With a capture area one image pixel covers one physical pixel and the image sits at its
        // crop position, so `available` is not used. At 1.5 pixels per point, a crop at x 300 is
        // placed at 200 points.
        g.scale = 1 / g.ppp;
        const CropRect& c = doc.crop;
        g.image = RectF::from_edges(float(c.x()) * g.scale, float(c.y()) * g.scale,
                                    float(int64_t(c.x()) + c.width()) * g.scale,
                                    float(int64_t(c.y()) + c.height()) * g.scale);
        return g;
    }
    const float aw = std::max(available.width(), 1.0f), ah = std::max(available.height(), 1.0f);
    // The largest scale at which the whole image fits, enlarging small images too: 200 by 100 in a
    // 400 by 400 area gets scale 2 and is centred as 400 by 200.
    g.scale = std::min(aw / float(g.width), ah / float(g.height));
    const float w = float(g.width) * g.scale, h = float(g.height) * g.scale;
    const float cx = (available.x() + available.right()) / 2, cy = (available.y() + available.bottom()) / 2;
    g.image = RectF::from_edges(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
    return g;
}

std::vector<RectF> red_frame_bars(const CanvasGeometry& g) {
    const RectF& r = g.image;
    // Two physical pixels expressed in points, so 1 point at a density of 2. It is limited by the
    // image's sides, so that a bar never reaches beyond a tiny image.
    const float t = std::min({kFrameThicknessPixels / g.ppp, r.width(), r.height()});
    return {
        RectF::from_edges(r.x(), r.y(), r.right(), r.y() + t),
        RectF::from_edges(r.x(), r.bottom() - t, r.right(), r.bottom()),
        RectF::from_edges(r.x(), r.y(), r.x() + t, r.bottom()),
        RectF::from_edges(r.right() - t, r.y(), r.right(), r.bottom()),
    };
}

std::vector<ImageStrip> image_strips_around(const RectF& r, const RectF& hole) {
    // The hole is first cut to the image. One that lies outside collapses onto an edge, and the
    // strips then cover the whole image.
    const RectF q = RectF::from_edges(std::clamp(hole.x(), r.x(), r.right()), std::clamp(hole.y(), r.y(), r.bottom()),
                                      std::clamp(hole.right(), r.x(), r.right()),
                                      std::clamp(hole.bottom(), r.y(), r.bottom()));
    // The top and bottom strips take the full width and the side strips only the hole's height, so
    // no part is covered twice. In a 100 by 100 image at the origin, a hole from (20, 30) to (60,
    // 50) leaves a left strip 20 wide from y 30 to 50, with image fractions 0 to 0.2 and 0.3 to
    // 0.5.
    const RectF parts[4] = {
        RectF::from_edges(r.x(), r.y(), r.right(), q.y()),
        RectF::from_edges(r.x(), q.bottom(), r.right(), r.bottom()),
        RectF::from_edges(r.x(), q.y(), q.x(), q.bottom()),
        RectF::from_edges(q.right(), q.y(), r.right(), q.bottom()),
    };
    std::vector<ImageStrip> out;
    const float w = r.width(), h = r.height();
    for (const RectF& p : parts) {
        // Empty strips are dropped, and an image without extent yields none, which also avoids
        // dividing by zero below.
        if (p.width() <= 0 || p.height() <= 0 || w <= 0 || h <= 0) continue;
        out.push_back({p, RectF::from_edges((p.x() - r.x()) / w, (p.y() - r.y()) / h, (p.right() - r.x()) / w,
                                            (p.bottom() - r.y()) / h)});
    }
    return out;
}

std::vector<RectF> annotation_hit_boxes(const EditorDocument& doc, const RectF& r, float scale) {
    std::vector<RectF> boxes;
    boxes.reserve(doc.annotations.size());
    for (const AnnotationPtr& an : doc.annotations) {
        // An annotation without points still gets a box, at the image's origin, because callers
        // use the same index for boxes and annotations.
        RectF b = RectF::from_edges(r.x(), r.y(), r.x(), r.y());
        for (size_t i = 0; i < an->points.size(); ++i) {
            const float x = r.x() + float(an->points[i].x - doc.crop.x()) * scale;
            const float y = r.y() + float(an->points[i].y - doc.crop.y()) * scale;
            b = i == 0 ? RectF::from_edges(x, y, x, y)
                       : RectF::from_edges(std::min(b.x(), x), std::min(b.y(), y), std::max(b.right(), x),
                                           std::max(b.bottom(), y));
        }
        if (an->kind == Tool::Text && doc.font) {
            // Measured at the size used for drawing and only then multiplied by the screen scale,
            // so the box follows the rendered text. The width is that of the widest line; two
            // lines at size 24 are 24 x 1.24 x 2 = 59.52 image pixels high.
            const float size = sized_height(an->line_width);
            float widest = 0;
            size_t lines = 0;
            std::string_view rest = an->text;
            while (true) {
                const size_t end = rest.find('\n');
                widest = std::max(widest, float(measure_text(*doc.font, size, rest.substr(0, end)).width));
                ++lines;
                if (end == std::string_view::npos) break;
                rest.remove_prefix(end + 1);
            }
            b.extend(widest * scale, size * kTextLineHeight * float(lines) * scale);
        }
        // Badges and smileys spread around their single point, so the pad is the smiley's outer
        // radius, 2 x width + 13, which is also larger than a badge's width + 11. Other kinds get
        // a fixed margin in points.
        const float pad = is_stamp_kind(an->kind) ? (2.0f * float(an->line_width) + 13.0f) * scale : kTextBoxPadding;
        boxes.push_back(RectF::from_edges(b.x() - pad, b.y() - pad, b.right() + pad, b.bottom() + pad));
    }
    return boxes;
}

// The order matters: responses are looked up by position in this list. The selected object's
// corners come first, then the nine frame handles.
std::vector<CanvasHandle> canvas_handles(const EditorDocument& doc, const CanvasGeometry& geo) {
    std::vector<CanvasHandle> out;
    if (doc.tool == Tool::Select && doc.selection && *doc.selection < doc.annotations.size()) {
        const size_t index = *doc.selection;
        const RectF b = annotation_hit_boxes(doc, geo.image, geo.scale)[index];
        const PointF corners[4] = {{b.x(), b.y()}, {b.right(), b.y()}, {b.right(), b.bottom()}, {b.x(), b.bottom()}};
        for (int32_t c = 0; c < 4; ++c) {
            CanvasHandle h;
            h.kind = HandleKind::ObjectCorner;
            // The object's index and corner number are part of the id, so the handles of different
            // objects do not share one.
            h.id = "object-corner" + std::to_string(index) + std::to_string(c);
            h.sense = square(corners[c], kCornerSense);
            h.mark = square(corners[c], kCornerMark);
            // Corners 0 and 2 lie on the diagonal from top left to bottom right, 1 and 3 on the
            // other.
            h.cursor = (c % 2 == 0) ? CanvasCursor::ResizeNwse : CanvasCursor::ResizeNesw;
            h.annotation = index;
            h.corner = c;
            out.push_back(std::move(h));
        }
    }
    const RectF& r = geo.image;
    const float cx = (r.x() + r.right()) / 2, cy = (r.y() + r.bottom()) / 2;
    static constexpr int32_t kDirections[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0},
                                                  {-1, 1},  {0, 1},  {1, 1},  {0, 0}};
    for (const auto& d : kDirections) {
        CanvasHandle h;
        h.kind = HandleKind::Frame;
        h.id = "frame" + std::to_string(d[0]) + std::to_string(d[1]);
        h.dir_x = d[0];
        h.dir_y = d[1];
        h.cursor = corner_cursor(d[0], d[1]);
        if (d[0] == 0 && d[1] == 0) {
            // The move handle is 110 points wide and lies from 32 to 6 points above the image,
            // clear of the handles on its top edge.
            h.sense = RectF::from_edges(cx - kMoveHandleHalfWidth, r.y() - kMoveHandleTop, cx + kMoveHandleHalfWidth,
                                        r.y() - kMoveHandleBottom);
            h.mark = h.sense;
        } else {
            // A direction of -1, 0 or 1 times half the size gives the near edge, the middle or the
            // far edge.
            const PointF c{cx + float(d[0]) * r.width() / 2, cy + float(d[1]) * r.height() / 2};
            h.sense = square(c, kFrameHandleSense);
            // The mark shrinks with a tiny image, so at 5 points wide it is at most 5 across,
            // while the area that can be grabbed keeps its size.
            h.mark = square(c, std::min({r.width(), r.height(), kFrameHandleMaxSize}) / 2);
        }
        out.push_back(std::move(h));
    }
    return out;
}

// [SECTION] Frame steps

CanvasGeometry begin_canvas_frame(EditorDocument& doc, RectF available, float ppp, const PointerInput& pointer,
                                  bool& repaint) {
    // Runs before the image is placed, so a crop accepted in this frame already shapes the
    // returned geometry. Until the release only frame_preview changes; the crop and the rendered
    // image stay as they were.
    if (doc.frame_drag) {
        const FrameDrag drag = *doc.frame_drag;
        const float k = ppp > 0 ? ppp : 1;
        if (pointer.position) {
            // Whole physical pixels, which are base pixels of a screenshot.
            const int64_t ddx = round_to_i32((pointer.position->x - drag.start_x) * k);
            // Measured from the press position and not from the last frame: 10 points at a density
            // of 1.5 are 15 base pixels.
            const int64_t ddy = round_to_i32((pointer.position->y - drag.start_y) * k);
            const CropRect rect = dragged_crop(drag, ddx, ddy, doc.base.width, doc.base.height);
            doc.frame_preview = rect;
            if (pointer.released) {
                doc.frame_drag.reset();
                doc.frame_preview.reset();
                repaint = true;
                // A drag that ends where it began adds no undo step and needs no rerender.
                if (rect != doc.crop) {
                    push_undo_snapshot(doc);
                    doc.crop = rect;
                    rerender_document(doc);
                }
            }
        } else if (!pointer.primary_held) {
            // The button is up but no position is known, so the drag is abandoned and the old crop
            // stays.
            doc.frame_drag.reset();
            doc.frame_preview.reset();
        }
    }
    return place_canvas_image(doc, available, ppp);
}

CanvasFrame run_canvas_tools(EditorDocument& doc, const CanvasGeometry& geo, const std::vector<CanvasHandle>& handles,
                             const CanvasInput& in) {
    CanvasFrame out;
    // Taken before run_frame_handles, so a drag that starts in this frame hides the red frame from
    // the next one on.
    out.red_frame = !doc.frame_drag;
    // Select, the drawing tools and the click tools do not overlap, so one branch runs for each
    // tool.
    if (doc.tool == Tool::Select) {
        run_select_tool(doc, geo, handles, in, out);
    } else if (is_drawing_tool(doc.tool)) {
        run_drawing_tool(doc, geo, in, out);
    } else if (is_click_tool(doc.tool)) {
        run_click_tool(doc, geo, in);
    }
    // Read after the tool has run: a finished stroke has already dropped its preview, so an
    // outdated one is not shown over the committed object.
    out.show_preview = in.canvas.dragged && doc.preview.has_value();
    if (in.canvas.hovered && !out.cursor_set) {
        set_cursor(out, doc.tool == Tool::Text ? CanvasCursor::Text : CanvasCursor::Crosshair);
    }
    // Runs last, so the cursor of a hovered frame handle replaces the one chosen by the tool or
    // the default above.
    run_frame_handles(doc, handles, in, out);
    return out;
}

void apply_text_editor(EditorDocument& doc, bool applied, bool cancelled) {
    if (!doc.text_edit.open) return;
    // Cancelling wins if both flags are set. The document's annotations stay untouched.
    if (cancelled) {
        doc.text_edit = {};
        return;
    }
    if (!applied) return;
    // The state is copied and the editor closed before the commit, since the anchor and index are
    // still needed afterwards.
    const TextEditState edit = doc.text_edit;
    doc.text_edit = {};
    if (!edit.annotation) {
        const Tool previous = doc.tool;
        // The tool may have been switched while the editor was open, so Text is set for the commit
        // and the user's choice is put back afterwards.
        doc.tool = Tool::Text;
        doc.stroke = {edit.anchor};
        commit_stroke(doc);
        doc.tool = previous;
        return;
    }
    // After an undo the index may name another object or none.
    const size_t i = *edit.annotation;
    // The kind is checked as well as the range, so that text is not written into an object of
    // another kind; in that case the edit is dropped without an undo step.
    if (i >= doc.annotations.size() || doc.annotations[i]->kind != Tool::Text) return;
    push_undo_snapshot(doc);
    annotation_for_edit(doc, i).text = doc.text_buffer;
    rerender_document(doc);
}

void apply_number_editor(EditorDocument& doc, bool applied, bool closed) {
    if (!doc.number_edit.open) return;
    if (applied) {
        const NumberEditState edit = doc.number_edit;
        // The same check as for text: the index was stored when the editor opened and may be
        // outdated. The editor closes below either way.
        if (edit.annotation < doc.annotations.size() && doc.annotations[edit.annotation]->kind == Tool::Numbering) {
            push_undo_snapshot(doc);
            // The limit is applied here and not while typing, so the editor's state may hold a
            // number outside the range until it is applied.
            annotation_for_edit(doc, edit.annotation).number = std::clamp(edit.number, kBadgeNumberMin, kBadgeNumberMax);
            rerender_document(doc);
        }
        doc.number_edit = {};
    } else if (closed) {
        doc.number_edit = {};
    }
}

float inline_text_size(const EditorDocument& doc, float scale) {
    return std::clamp(sized_height(doc.line_width) * scale, kInlineTextMin, kInlineTextMax);
}

}  // namespace zelmot
