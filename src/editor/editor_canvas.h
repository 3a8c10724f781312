// The editor canvas's state machine: where the image lies on screen, how pointer input
// becomes strokes, previews, click-placed objects, selection, moves, resizes, deletes,
// re-edited texts and badge numbers, and the frame handles around the image.
//
// The GUI layer drives one frame in this order:
//   1. begin_canvas_frame: updates a running frame drag and places the image;
//   2. canvas_handles: the squares that sense handle drags (they take the pointer before the
//      canvas area beneath them);
//   3. run_canvas_tools: the canvas's and the handles' responses become changes of the
//      document and what to paint;
//   4. apply_text_editor / apply_number_editor: the inline editors' results.
// Positions are in GUI points; the document keeps everything that lasts between frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_document.h"
#include "host/gui_host.h"

namespace zelmot {

// Where the image lies and how rendered pixels map onto the screen.
struct CanvasGeometry {
    RectF image;    // R
    float scale = 1;     // GUI points per rendered pixel
    float ppp = 1;       // physical pixels per point
    int32_t width = 1;   // of `rendered`
    int32_t height = 1;

    // The rendered pixel under a screen position; positions off the image give its edge pixels.
    ImagePoint pixel_at(PointF screen) const;
    PointF screen_of(ImagePoint rendered) const;
};

// A screenshot lies where it was captured, one pixel per physical pixel; an opened file fills
// the available rectangle, centred, keeping its aspect.
CanvasGeometry place_canvas_image(const EditorDocument& document, RectF available, float ppp);

// The red frame: four bars two physical pixels thick inside the image's edges.
std::vector<RectF> red_frame_bars(const CanvasGeometry& geometry);

// The image painted around the preview's rectangle: up to four strips with their texture
// coordinates (0..1 over the image); strips of no width or height are left out.
struct ImageStrip {
    RectF screen;
    RectF uv;
};
std::vector<ImageStrip> image_strips_around(const RectF& image, const RectF& hole);

// One selectable screen box per annotation, in list order.
std::vector<RectF> annotation_hit_boxes(const EditorDocument& document, const RectF& image, float scale);

enum class CanvasCursor : uint8_t {
    Arrow,
    Text,
    Crosshair,
    ResizeNwse,        // north-west to south-east
    ResizeNesw,        // north-east to south-west
    ResizeHorizontal,
    ResizeVertical,
    Grab,
};

enum class HandleKind : uint8_t { ObjectCorner, Frame };

struct CanvasHandle {
    HandleKind kind = HandleKind::Frame;
    std::string id;               // "object-corner" + index + corner, or "frame" + dx + dy
    RectF sense;             // where it takes the pointer
    CanvasCursor cursor = CanvasCursor::Arrow;
    size_t annotation = 0;        // object corners: the selected annotation
    int32_t corner = 0;           // object corners: 0 to 3 from the top-left, clockwise
    int32_t dir_x = 0, dir_y = 0; // frame handles: the edge's direction, (0, 0) the move handle
    RectF mark;              // what is painted: the corner square, the frame panel
};

// The selected object's corners (select tool only), then the nine frame handles.
std::vector<CanvasHandle> canvas_handles(const EditorDocument& document, const CanvasGeometry& geometry);

// How the GUI toolkit saw one interactive area this frame. A press is the primary button
// going down over the area; a drag starts once the pointer moved far enough while pressed; a
// click is a press released over the area without having become a drag, seen on the frame
// of the release, and a double click is the click that ends the second press of a pair.
struct AreaResponse {
    bool hovered = false;
    bool pressed = false;
    bool clicked = false;
    bool double_clicked = false;
    bool drag_started = false;
    bool dragged = false;       // every frame of a drag, the first included
    bool drag_stopped = false;  // the frame after the last dragged one
};

struct PointerInput {
    std::optional<PointF> press_origin;  // where the primary button went down
    std::optional<PointF> position;
    bool primary_held = false;
    bool released = false;  // a button went up this frame
};

struct CanvasInput {
    PointerInput pointer;
    bool shift_held = false;
    bool delete_pressed = false;
    bool keyboard_focus_taken = false;  // a widget holds the keyboard (a text field)
    AreaResponse canvas;                // the area "image-canvas" over the image
    std::optional<PointF> canvas_pointer;
    PointF drag_delta;              // this frame's pointer movement while dragged
    std::vector<AreaResponse> handles;  // one per canvas_handles entry; missing ones saw nothing
};

struct CanvasFrame {
    bool red_frame = false;
    bool frame_handles = false;  // paint the frame handles (not while a frame drag runs)
    bool show_preview = false;   // paint the document around the shape preview
    // Outline of the shape being drawn, for tools that show no pixel preview.
    std::optional<RectF> draft_box;  // drawn inside the box
    std::vector<PointF> draft_path;
    float draft_width = 1;
    Rgba8 draft_color;  // straight
    std::optional<RectF> selection_outline;  // drawn outside the box
    std::optional<RectF> resize_outline;     // drawn inside the box
    std::vector<RectF> corner_marks;
    CanvasCursor cursor = CanvasCursor::Arrow;
    bool cursor_set = false;  // false: leave the cursor alone
    std::optional<WindowDragKind> window_drag;  // a document from a file: its window moves or resizes
    bool repaint = false;
};

// First in a frame: a running frame drag follows the pointer and ends on release; then the
// image is placed.
CanvasGeometry begin_canvas_frame(EditorDocument& document, RectF available, float ppp,
                                  const PointerInput& pointer, bool& repaint);

// After the handles: the tool's work on this frame's input.
CanvasFrame run_canvas_tools(EditorDocument& document, const CanvasGeometry& geometry,
                             const std::vector<CanvasHandle>& handles, const CanvasInput& input);

// Last in a frame: the inline text editor was applied (Ctrl+Enter, focus lost) or cancelled (Escape).
void apply_text_editor(EditorDocument& document, bool applied, bool cancelled);
// The badge number window: "Применить" pressed, or closed by its close control.
void apply_number_editor(EditorDocument& document, bool applied, bool closed);

// Font size of the inline text editor in points.
float inline_text_size(const EditorDocument& document, float scale);

inline constexpr int32_t kBadgeNumberMin = 1;
inline constexpr int32_t kBadgeNumberMax = 999;

}  // namespace zelmot
