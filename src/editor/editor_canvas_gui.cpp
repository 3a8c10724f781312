/*
 * Runs one ImGui frame of the editor canvas: it turns mouse, keyboard and item state into a
 * CanvasInput, hands that to run_canvas_tools and paints the CanvasFrame that comes back. The
 * handles are sensed before the canvas area, textures are refreshed after the tools because these
 * may change the document, and the inline editors come last. Textures live in GuiMemory between
 * frames, while the drag and double-press flags of sensed areas live in the ImGui window's
 * storage. The define must stand before imgui.h, since the painting code does arithmetic on ImVec2
 * directly.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "editor/editor_canvas_gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>

#include "host/gui_store.h"
#include "chrome/look_kit.h"
#include "editor/annotation_render.h"
#include "editor/tool_options_gui.h"
#include "host/gui_memory.h"

namespace zelmot {

namespace {

constexpr std::string_view kCanvasTexturesId = "editor-canvas-textures";
constexpr const char* kCanvasAreaId = "image-canvas";
constexpr const char* kInlineTextId = "editor-inline-text";
// ImGui also derives the window's identity from this title, so changing the text makes it a
// different window to the toolkit.
constexpr const char* kNumberWindowTitle = "Изменить номер";

constexpr Color32 kFrameRed = Color32::rgb(240, 40, 45);
constexpr Color32 kSelection = Color32::rgb(173, 216, 230);
constexpr Color32 kFrameHandleBorder = Color32::rgb(123, 183, 226);
constexpr Color32 kFrameHandleFill = Color32::rgb(44, 115, 168);
constexpr Color32 kFrameHandleHovered = Color32::rgb(72, 159, 223);
constexpr Color32 kMoveHandleFill = Color32::rgb(38, 52, 69);
constexpr Color32 kMoveHandleBorder = Color32::rgb(100, 123, 151);
constexpr const char* kMoveLabel = "Переместить";
constexpr float kMoveLabelSize = 14;
constexpr int kFrameHandleRadius = 2, kMoveHandleRadius = 5;
constexpr float kOutlineWidth = 1.5f;
constexpr float kCornerRounding = 1;

// The textures of the open document's image and shape preview, made again when their
// generation changes (generations are unique in the process, so a new document is noticed).
struct CanvasTextures {
    // Has meaning only while `image` is set; the upload check tests the pointer first, so the
    // starting 0 is not taken for a real generation.
    uint64_t image_generation = 0;
    std::shared_ptr<GuiTexture> image;
    // Follows the preview's own generation, not the document's, so a changing draft does not force
    // the whole image to be uploaded again.
    uint64_t preview_generation = 0;
    std::shared_ptr<GuiTexture> preview;
};

// Creates the entry on first use and after forget_canvas_textures. run_editor_canvas holds the
// reference for the rest of its frame, so the entry must not be erased in between.
CanvasTextures& canvas_textures() {
    GuiMemory& memory = gui_memory();
    if (CanvasTextures* t = memory.get<CanvasTextures>(kCanvasTexturesId)) return *t;
    return memory.put(kCanvasTexturesId, CanvasTextures{});
}

ImVec2 v(PointF p) { return {p.x, p.y}; }
PointF fp(ImVec2 p) { return {p.x, p.y}; }
ImU32 u32(Color32 c) { return to_straight_u32(c); }
// Alpha is dropped: a draft colour with alpha 64 is painted fully opaque.
ImU32 u32(Rgba8 c) { return IM_COL32(c.r, c.g, c.b, 255); }

PointerInput read_pointer() {
    const ImGuiIO& io = ImGui::GetIO();
    PointerInput p;
    // On the release frame MouseDown is already false, so MouseReleased keeps the origin available
    // for one more frame. With no press at all the field stays empty, because MouseClickedPos
    // would still hold the previous click.
    if (io.MouseDown[0] || io.MouseReleased[0]) p.press_origin = fp(io.MouseClickedPos[0]);
    // ImGui reports an absent mouse as a huge negative position; that becomes an empty value here.
    if (ImGui::IsMousePosValid()) p.position = fp(io.MousePos);
    p.primary_held = io.MouseDown[0];
    for (bool released : io.MouseReleased) p.released = p.released || released;
    return p;
}

// An invisible area over `rect` and how it saw the pointer this frame. Drags start past the
// toolkit's threshold; whether the previous frame dragged, and what the press under way has
// been so far, are kept in the window's storage.
AreaResponse sense_area(const char* id, const RectF& rect, PointF* drag_delta = nullptr) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCursorScreenPos(ImVec2(rect.x(), rect.y()));
    // True on the frame the button goes up over the area.
    const bool released_over = ImGui::InvisibleButton(id, ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)));
    AreaResponse r;
    r.hovered = ImGui::IsItemHovered();
    // Keyboard or gamepad navigation can activate an item too; the MouseClicked test keeps those
    // from counting as a press.
    r.pressed = ImGui::IsItemActivated() && io.MouseClicked[0];
    // Read and written by value: adding an entry to the storage moves the others.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID item = ImGui::GetItemID();
    // Each area keeps three flags under the same item ID, so each needs its own salt.
    const ImGuiID press_dragged_key = salted_id(item, "press-dragged"), double_press_key = salted_id(item, "double-press");
    bool press_dragged = storage->GetBool(press_dragged_key, false);
    bool double_press = storage->GetBool(double_press_key, false);
    // ImGui flags a double click on the second press, while the click is reported on release. Both
    // flags are therefore set at the press and keep their value until the next one.
    if (r.pressed) {
        press_dragged = false;
        double_press = io.MouseDoubleClicked[0];
    }
    // IsMouseDragging turns false as soon as the button is up. Press in frame 1, pass the
    // threshold in frame 2, release in frame 3: `dragging` is then false, but the stored
    // press_dragged is still true, so frame 3 yields drag_stopped and no click.
    const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(0);
    if (dragging) press_dragged = true;
    storage->SetBool(press_dragged_key, press_dragged);
    storage->SetBool(double_press_key, double_press);
    r.clicked = released_over && !press_dragged;
    r.double_clicked = r.clicked && double_press;
    const ImGuiID drag_key = salted_id(item, "drag");
    // Must be read before the flag is overwritten below: start and stop are the differences
    // between the previous frame and this one.
    const bool was = storage->GetBool(drag_key, false);
    r.drag_started = dragging && !was;
    r.dragged = dragging;
    r.drag_stopped = was && !dragging;
    storage->SetBool(drag_key, dragging);
    // While no drag runs the caller's value is left untouched. Press at x = 100, first dragged
    // frame at 108, next at 111: the deltas are 8 and 3, which add up to the full 11 points of
    // movement.
    if (drag_delta && dragging) {
        // The first dragged frame also carries the movement below the drag threshold.
        const ImVec2 d = r.drag_started ? io.MousePos - io.MouseClickedPos[0] : io.MouseDelta;
        *drag_delta = fp(d);
    }
    return r;
}

ImGuiMouseCursor toolkit_cursor(CanvasCursor c) {
    switch (c) {
    case CanvasCursor::Arrow: return ImGuiMouseCursor_Arrow;
    case CanvasCursor::Text: return ImGuiMouseCursor_TextInput;
    // ImGui has no crosshair among its standard cursors, so the program's own constant is used.
    case CanvasCursor::Crosshair: return kCrosshairMouseCursor;
    case CanvasCursor::ResizeNwse: return ImGuiMouseCursor_ResizeNWSE;
    case CanvasCursor::ResizeNesw: return ImGuiMouseCursor_ResizeNESW;
    case CanvasCursor::ResizeHorizontal: return ImGuiMouseCursor_ResizeEW;
    case CanvasCursor::ResizeVertical: return ImGuiMouseCursor_ResizeNS;
    case CanvasCursor::Grab: return ImGuiMouseCursor_Hand;
    }
    return ImGuiMouseCursor_Arrow;
}

void paint_image(ImDrawList* painter, const EditorDocument& doc, const CanvasGeometry& geo, const CanvasFrame& out,
                 CanvasTextures& tex) {
    const RectF& r = geo.image;
    // Nothing can be painted without a texture. The repaint brings another frame, in which
    // run_editor_canvas finds the null pointer and tries the upload again.
    if (!tex.image) {
        request_gui_repaint();
        return;
    }
    // If one of the three is lacking, control falls through to the plain image at the end, so the
    // canvas does not go blank.
    if (out.show_preview && tex.preview && doc.preview) {
        const ShapePreview& p = *doc.preview;
        // Maps the preview from rendered pixels to the screen. With the image at x = 100, scale
        // 0.5, x0 = 10 and 20 pixels of width, it spans 105 to 115. The sum is widened to 64 bits
        // so that it cannot overflow before the conversion to float.
        const RectF q = RectF::from_edges(r.x() + float(p.x0) * geo.scale, r.y() + float(p.y0) * geo.scale,
                                          r.x() + float(int64_t(p.x0) + p.pixels.width) * geo.scale,
                                          r.y() + float(int64_t(p.y0) + p.pixels.height) * geo.scale);
        // The image is left out beneath the preview; otherwise it would show through wherever
        // preview pixels are translucent.
        for (const ImageStrip& s : image_strips_around(r, q)) {
            painter->AddImage(tex.image->id(), ImVec2(s.screen.x(), s.screen.y()),
                              ImVec2(s.screen.right(), s.screen.bottom()), ImVec2(s.uv.x(), s.uv.y()),
                              ImVec2(s.uv.right(), s.uv.bottom()));
        }
        painter->AddImage(tex.preview->id(), ImVec2(q.x(), q.y()), ImVec2(q.right(), q.bottom()));
        return;
    }
    painter->AddImage(tex.image->id(), ImVec2(r.x(), r.y()), ImVec2(r.right(), r.bottom()));
}

void paint_marks(ImDrawList* painter, const CanvasGeometry& geo, const CanvasFrame& out) {
    const RectF& r = geo.image;
    if (out.red_frame) {
        for (const RectF& bar : red_frame_bars(geo)) painter->AddRectFilled(ImVec2(bar.x(), bar.y()), ImVec2(bar.right(), bar.bottom()), u32(kFrameRed));
    }
    // Draft strokes are cut at the image's edges. The outlines and corner marks come after the
    // pop, so they may reach beyond the image.
    painter->PushClipRect(ImVec2(r.x(), r.y()), ImVec2(r.right(), r.bottom()), true);
    if (out.draft_box) {
        // Inside the box: the toolkit strokes along the middle of the edge.
        const float h = out.draft_width / 2;
        const RectF& b = *out.draft_box;
        // The max calls keep a box narrower than its stroke from turning inside out: for x from 10
        // to 12 and width 6, h is 3, the left edge 13, and the right edge 13 instead of 9.
        painter->AddRect(ImVec2(b.x() + h, b.y() + h), ImVec2(std::max(b.right() - h, b.x() + h), std::max(b.bottom() - h, b.y() + h)),
                         u32(out.draft_color), 0, 0, out.draft_width);
    }
    if (out.draft_path.size() >= 2) {
        std::vector<ImVec2> path;
        path.reserve(out.draft_path.size());
        for (PointF p : out.draft_path) path.push_back(v(p));
        painter->AddPolyline(path.data(), int(path.size()), u32(out.draft_color), 0, out.draft_width);
    }
    painter->PopClipRect();
    const float h = kOutlineWidth / 2;
    // Moved out by half the stroke, 0.75 points, so the line's inner side touches the box and
    // covers none of the object. The resize outline below moves inward by the same amount.
    if (out.selection_outline) {
        const RectF& b = *out.selection_outline;
        painter->AddRect(ImVec2(b.x() - h, b.y() - h), ImVec2(b.right() + h, b.bottom() + h), u32(kSelection), 0, 0, kOutlineWidth);
    }
    if (out.resize_outline) {
        const RectF& b = *out.resize_outline;
        painter->AddRect(ImVec2(b.x() + h, b.y() + h), ImVec2(b.right() - h, b.bottom() - h), u32(kSelection), 0, 0, kOutlineWidth);
    }
    for (const RectF& m : out.corner_marks) {
        painter->AddRectFilled(ImVec2(m.x(), m.y()), ImVec2(m.right(), m.bottom()), u32(kSelection), kCornerRounding);
    }
}

// `seen` must hold an entry for each handle in the same order, since it is read by the handle's
// index.
void paint_frame_handles(ImDrawList* painter, const std::vector<CanvasHandle>& handles, const std::vector<AreaResponse>& seen) {
    for (size_t i = 0; i < handles.size(); ++i) {
        const CanvasHandle& h = handles[i];
        // Object corners are skipped here because paint_marks draws them from corner_marks.
        if (h.kind != HandleKind::Frame) continue;
        const ImVec2 min(h.mark.x(), h.mark.y()), max(h.mark.right(), h.mark.bottom());
        if (h.dir_x == 0 && h.dir_y == 0) {
            add_shapes(painter, paint_glass_panel(min, max, kMoveHandleRadius, kMoveHandleFill, kMoveHandleBorder));
            ImFont* font = kit_fonts().pill ? kit_fonts().pill : ImGui::GetFont();  // the kit's 14-point face
            const ImVec2 size = font->CalcTextSizeA(kMoveLabelSize, FLT_MAX, 0, kMoveLabel);
            const ImVec2 at = (min + max - size) * 0.5f;
            painter->AddText(font, kMoveLabelSize, ImVec2(std::floor(at.x), std::floor(at.y)), IM_COL32_WHITE, kMoveLabel);
        } else if (h.mark.width() > 0) {
            // Only marks with some width get here; a frame handle without one paints nothing, yet
            // its sense area still takes the pointer.
            const Color32 fill = seen[i].hovered ? kFrameHandleHovered : kFrameHandleFill;
            add_shapes(painter, paint_glass_panel(min, max, kFrameHandleRadius, fill, kFrameHandleBorder));
        }
    }
}

void show_text_editor(EditorDocument& doc, const CanvasGeometry& geo) {
    if (!doc.text_edit.open) return;
    // The anchor is kept in rendered pixels and converted anew each frame, so the editor stays on
    // its spot when the image moves or is scaled.
    const PointF at = geo.screen_of(doc.text_edit.anchor);
    ImGui::SetNextWindowPos(v(at));
    if (doc.text_edit.focus_request) ImGui::SetNextWindowFocus();
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    InlineTextResult result;
    if (ImGui::Begin(kInlineTextId, nullptr, flags)) {
        result = show_inline_text_editor(doc.text_buffer, inline_text_size(doc, geo.scale), doc.text_edit.focus_request);
    }
    // ImGui requires End whatever Begin returned. If Begin returned false, `result` keeps its
    // initial value.
    ImGui::End();
    // The request works once; left set, it would pull the focus back to this window in every
    // frame.
    doc.text_edit.focus_request = false;
    apply_text_editor(doc, result.applied, result.cancelled);
}

void show_number_window(EditorDocument& doc, const CanvasGeometry& geo) {
    if (!doc.number_edit.open) return;
    const RectF& r = geo.image;
    // Centred on the image only when the window appears, so the user can drag it elsewhere
    // afterwards. The pivot of 0.5 places the window's middle, not its corner, at that point.
    ImGui::SetNextWindowPos(ImVec2((r.x() + r.right()) / 2, (r.y() + r.bottom()) / 2), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Starts true in each frame and ImGui clears it when the close control is used; the lasting
    // state is doc.number_edit.open.
    bool open = true;
    bool applied = false;
    if (ImGui::Begin(kNumberWindowTitle, &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
        applied = show_number_editor(doc.number_edit.number);
    }
    ImGui::End();
    apply_number_editor(doc, applied, !open);
}

}  // namespace

// Drops both textures from the cache; the next canvas frame starts with an empty entry and uploads
// what it needs.
void forget_canvas_textures() { gui_memory().erase(kCanvasTexturesId); }

// Must run inside an ImGui window, as the areas and the draw list belong to the current one.
// Returns where the image was placed and the window drag the tools asked for, if there is one.
CanvasResult run_editor_canvas(EditorDocument& doc, ImVec2 available_min, ImVec2 available_max) {
    const ImGuiIO& io = ImGui::GetIO();
    const float ppp = window_look().pixels_per_point;
    const PointerInput pointer = read_pointer();
    bool repaint = false;
    const RectF available = RectF::from_edges(available_min.x, available_min.y, available_max.x, available_max.y);
    const CanvasGeometry geo = begin_canvas_frame(doc, available, ppp, pointer, repaint);

    CanvasTextures& tex = canvas_textures();
    if (!tex.image || tex.image_generation != doc.generation) {
        tex.image = GuiTexture::upload(*doc.rendered);
        tex.image_generation = doc.generation;
    }

    // Handles come first so that they, not the canvas beneath, take the pointer.
    const std::vector<CanvasHandle> handles = canvas_handles(doc, geo);
    CanvasInput in;
    in.pointer = pointer;
    in.shift_held = io.KeyShift;
    // Key repeat is off, so holding Delete down counts as a single press.
    in.delete_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false);
    in.keyboard_focus_taken = io.WantTextInput;
    in.handles.reserve(handles.size());
    // Sensed in list order, which keeps in.handles[i] paired with handles[i] for the tools and for
    // painting.
    for (const CanvasHandle& h : handles) in.handles.push_back(sense_area(h.id.c_str(), h.sense));
    in.canvas = sense_area(kCanvasAreaId, geo.image, &in.drag_delta);
    // A drag may leave the image, where `hovered` is false, so the drag flags keep the position
    // coming. IsItemActive covers a press still below the drag threshold; it refers to the last
    // submitted item, so no other item may be added between the canvas area and this test.
    if (pointer.position && (in.canvas.hovered || in.canvas.dragged || in.canvas.drag_stopped || ImGui::IsItemActive())) {
        in.canvas_pointer = pointer.position;
    }

    // The image goes under everything painted later in the frame.
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Channel 0 takes the image and channel 1 the marks; the merge puts 0 beneath 1 although the
    // marks are painted first.
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    const CanvasFrame out = run_canvas_tools(doc, geo, handles, in);

    // Checked after the tools, which may have begun, changed or ended the preview in this very
    // frame.
    if (doc.preview) {
        if (!tex.preview || tex.preview_generation != doc.preview->generation) {
            tex.preview = GuiTexture::upload(doc.preview->pixels);
            tex.preview_generation = doc.preview->generation;
        }
    } else {
        tex.preview.reset();
    }
    // Second check in the frame: if the tools moved the document from generation 7 to 8, the new
    // pixels are uploaded now, and the image does not lag a frame behind its marks.
    if (tex.image_generation != doc.generation) {
        tex.image = GuiTexture::upload(*doc.rendered);
        tex.image_generation = doc.generation;
    }
    paint_marks(painter, geo, out);
    if (out.frame_handles) paint_frame_handles(painter, handles, in.handles);
    painter->ChannelsSetCurrent(0);
    paint_image(painter, doc, geo, out, tex);
    painter->ChannelsMerge();

    if (out.cursor_set) ImGui::SetMouseCursor(toolkit_cursor(out.cursor));
    // After the tools, so an editor they open shows in the same frame. Changes the editors make to
    // the document come too late for this frame's upload; the generation check at the start of the
    // next one picks them up.
    show_text_editor(doc, geo);
    show_number_window(doc, geo);
    if (repaint || out.repaint) request_gui_repaint();
    return {geo.image, out.window_drag};
}

}  // namespace zelmot
