#define IMGUI_DEFINE_MATH_OPERATORS
#include "editor/window/editor_window_gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "chrome/look_kit.h"
#include "editor/editor_canvas.h"
#include "editor/editor_canvas_gui.h"
#include "editor/editor_document.h"
#include "editor/editor_keys_gui.h"
#include "editor/tool_palette_gui.h"
#include "editor/tool_settings.h"
#include "host/gui_memory.h"
#include "editor/window/editor_layout.h"
#include "editor/window/editor_panels_gui.h"

namespace zelmot {

namespace {

// Areas of the window: the background one holds the canvas; the toolbars are counted for
// the shape by their buttons and panel, the status pill by its area.
constexpr const char* kCanvasWindow = "##screenshot-editor";
constexpr const char* kToolsArea = "editor-tools";
constexpr const char* kWindowActionsArea = "editor-window-actions";
constexpr const char* kOutputActionsArea = "editor-output-actions";
constexpr const char* kStatusArea = "editor-status";
constexpr std::string_view kBackdropOwnerId = "editor-glass-backdrop-document";

constexpr float kToolsCorner = 11;
constexpr float kStatusCorner = 4;
constexpr Color32 kStatusFill = Color32::rgb(38, 52, 69);
constexpr float kStatusRadius = 4;
const ImVec2 kStatusMarginMin{4, 1}, kStatusMarginMax{4, 1};  // left and top, right and bottom

constexpr ImGuiWindowFlags kAreaFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing;

bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

bool popup_open() { return ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// The toolbars' actions run with the window: closing closes it too.
class HostActions final : public EditorActions {
public:
    HostActions(EditorShared& shared, EditorContext& context, ViewportFrame& frame)
        : shared_(shared), context_(context), frame_(frame) {}
    void close_editor() override {
        zelmot::close_editor(shared_, context_);
        closed_ = true;
    }
    void copy_image_and_close_editor() override {
        if (zelmot::copy_image_and_close_editor(shared_, context_)) closed_ = true;
    }
    void start_saving_image(SaveMode mode) override { zelmot::start_saving_image(shared_, context_, mode); }
    void start_ocr_from_editor() override { zelmot::start_ocr_from_editor(shared_, context_); }
    // After a frame that closed the editor the toolkit closes its window.
    bool finish() {
        if (closed_) frame_.close();
        return closed_;
    }
    bool closed() const { return closed_; }

private:
    EditorShared& shared_;
    EditorContext& context_;
    ViewportFrame& frame_;
    bool closed_ = false;
};

int key_index(ShortcutKey key) {
    switch (key) {
    case ShortcutKey::S: return 'S';
    case ShortcutKey::T: return 'T';
    case ShortcutKey::C: return 'C';
    case ShortcutKey::Enter: return ImGui::GetKeyIndex(ImGuiKey_Enter);
    }
    return -1;
}

// The shortcuts, tested while no widget holds the keyboard. A press they take is
// consumed, so no later part of the frame acts on it too.
void run_shortcuts(EditorShared& shared, HostActions& actions) {
    const ImGuiIO& io = ImGui::GetIO();
    ShortcutKeys keys;
    keys.ctrl = io.KeyCtrl;
    keys.shift = io.KeyShift;
    for (size_t k = 0; k < kShortcutKeyCount; ++k) {
        keys.pressed[k] = ImGui::IsKeyPressed(key_index(ShortcutKey(k)), false);
    }
    for (const ShortcutRow& row : match_editor_shortcuts(keys, io.WantTextInput, shared.settings)) {
        consume_key_index(key_index(row.key), KeyChord{row.ctrl, row.shift});
        switch (row.action) {
        case EditorShortcut::SaveAs: actions.start_saving_image(SaveMode::SaveAs); break;
        case EditorShortcut::Recognize: actions.start_ocr_from_editor(); break;
        case EditorShortcut::Copy: actions.copy_image_and_close_editor(); break;
        case EditorShortcut::QuickSave: actions.start_saving_image(SaveMode::QuickSave); break;
        }
    }
}

// The colour picker's outcome, taken once per frame.
void take_picker_outcome(EditorShared& shared, EditorContext& context) {
    if (!shared.color_picker) return;
    const PickerResult result = shared.color_picker->take_result();
    if (result.kind() == PickerKind::Pending) return;
    shared.color_picker.reset();
    if (result.kind() == PickerKind::Picked) {
        if (shared.document) {
            const Rgba8 c = result.color();
            shared.document->color = Rgba8{c.r, c.g, c.b, 255};  // the selected object keeps its colour
            shared.settings_update = make_editor_settings_update(*shared.document);
            context.repaint.repaint_of(kEditorViewportId);
        }
    } else if (result.kind() == PickerKind::Failed) {
        shared.status = "Не удалось получить цвет экрана";
    }
}

// While a frame handle of a screenshot is dragged, its crop shows on the desktop.
void show_drag_outline(EditorShared& shared, EditorContext& context) {
    const EditorDocument& doc = *shared.document;
    if (!doc.capture_area || !doc.frame_preview) return;
    const ScreenRect& area = *doc.capture_area;
    const CropRect& crop = *doc.frame_preview;
    const ScreenRect rect{area.x() + crop.x(), area.y() + crop.y(), crop.width(), crop.height()};
    if (!shared.drag_outline) {
        if (const auto owner = context.platform.find_editor_window()) {
            shared.drag_outline = context.platform.create_drag_outline(*owner);
        }
    }
    if (shared.drag_outline) shared.drag_outline->move_to(rect);
}

// Begins an area at a fixed place with no padding, so its window is its content.
bool begin_area(const char* id, ImVec2 at, ImVec2 pivot = ImVec2(0, 0), ImGuiWindowFlags extra = 0) {
    ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));  // no larger than the content
    const bool open = ImGui::Begin(id, nullptr, kAreaFlags | extra);
    ImGui::PopStyleVar(3);
    return open;
}

ImVec2 last_area_size(const char* id) {
    const ImGuiWindow* w = ImGui::FindWindowByName(id);
    return w ? w->Size : ImVec2(0, 0);
}

// An area on its first frame is measured, not drawn, and not yet where it belongs (the
// toolkit places it once it knows its size): it gives the window no shape yet.
bool area_drawn(const char* id) {
    const ImGuiWindow* w = ImGui::FindWindowByName(id);
    return w && !w->Hidden;
}

// The pieces an area added to `shapes` since `from` stay only when the area was drawn.
void keep_when_drawn(const char* id, std::vector<ShapeRect>& shapes, size_t from) {
    if (!area_drawn(id)) shapes.resize(from);
}

// The image size, or the status when there is one.
void show_status_pill(const EditorShared& shared, ImVec2 at) {
    const std::string text = !shared.status.empty() ? shared.status
                                                    : fmt::format("{} × {} px", shared.document->rendered->width,
                                                                  shared.document->rendered->height);
    if (begin_area(kStatusArea, at, ImVec2(0, 0), ImGuiWindowFlags_NoInputs)) {
        const ImVec2 size = ImGui::CalcTextSize(text.c_str()) + kStatusMarginMin + kStatusMarginMax;
        const ImVec2 min = ImGui::GetCursorScreenPos();
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(min, min + size, to_straight_u32(kStatusFill), kStatusRadius);
        painter->AddText(min + kStatusMarginMin, IM_COL32_WHITE, text.c_str());
        ImGui::Dummy(size);
    }
    ImGui::End();
}

struct BackdropOwner {
    std::weak_ptr<EditorDocument> document;
};

}  // namespace

std::vector<ShapeRect> collect_window_shape_rects() {
    std::vector<ShapeRect> out;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* w : g.Windows) {
        if (!(w->Active || w->WasActive) || w->Hidden || w->IsFallbackWindow) continue;
        if (w->Flags & ImGuiWindowFlags_ChildWindow) continue;  // inside its parent
        const std::string_view name = w->Name;
        if (name == kCanvasWindow || name == kToolsArea || name == kWindowActionsArea || name == kOutputActionsArea) {
            continue;
        }
        const float corner = name == kStatusArea ? kStatusCorner : 0;
        out.push_back({w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y, corner});
    }
    return out;
}

void update_glass_backdrop(const DocumentPtr& document) {
    GuiMemory& memory = gui_memory();
    if (!document || !document->capture_area) {
        forget_glass_backdrop();
        return;
    }
    const BackdropOwner* owner = memory.get<BackdropOwner>(kBackdropOwnerId);
    if (owner && !owner->document.owner_before(document) && !document.owner_before(owner->document) &&
        find_glass_backdrop()) {
        return;  // made for this document already
    }
    std::shared_ptr<GuiTexture> texture = GuiTexture::upload(make_backdrop_image(document->base));
    if (!texture) return;  // tried again next frame
    const float p = window_look().pixels_per_point > 0 ? window_look().pixels_per_point : 1.0f;
    const ScreenRect& area = *document->capture_area;
    // The texture covers the whole window, whose client area starts at the area's corner.
    store_glass_backdrop(kGlassBackdropId, std::move(texture),
                         ImVec2(float(area.width()) / p, float(area.height()) / p));
    memory.put(kBackdropOwnerId, BackdropOwner{document});
}

void forget_editor_window_textures() {
    forget_canvas_textures();
    forget_glass_backdrop();
    gui_memory().erase(kBackdropOwnerId);
}

namespace {

// The window's shape: the toolkit's own areas (menus, tooltips, inline editors) and the
// caller's pieces, in device pixels and a stable order.
void update_editor_window_shape(EditorShared& shared, EditorContext& context, const std::vector<ShapeRect>& pieces,
                                float ppp, bool composed) {
    std::vector<ShapeRect> all = collect_window_shape_rects();
    all.insert(all.end(), pieces.begin(), pieces.end());
    std::vector<RoundedRect> shape = scale_shape_rects(all, ppp);
    sort_window_shape(shape);
    update_window_shape(shared, context, std::move(shape), composed);
}

}  // namespace

void show_editor_window(EditorShared& shared, EditorContext& context, ViewportFrame& frame) {
    const ImGuiIO& io = ImGui::GetIO();
    const RectF content = RectF::from_edges(0, 0, io.DisplaySize.x, io.DisplaySize.y);
    HostActions actions(shared, context, frame);

    take_picker_outcome(shared, context);
    const bool saving = shared.save_rx.has_value();
    if (take_save_outcome(shared, context)) {
        frame.close();
        return;
    }
    // Back from a save dialog that kept the editor open: the keyboard comes back with it.
    if (saving && !shared.save_rx && shared.document) frame.request_focus();
    run_shortcuts(shared, actions);
    if (actions.finish() || !shared.document) return;
    EditorDocument& doc = *shared.document;

    update_glass_backdrop(shared.document);
    const EditorSettingsUpdate before = make_editor_settings_update(doc);

    ImGui::SetNextWindowPos(ImVec2(content.x(), content.y()));
    ImGui::SetNextWindowSize(ImVec2(content.width(), content.height()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin(kCanvasWindow, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(2);
    const RectF available = canvas_available_rect(content);
    const CanvasResult canvas =
        run_editor_canvas(doc, ImVec2(available.x(), available.y()), ImVec2(available.right(), available.bottom()));
    ImGui::End();
    if (canvas.window_drag) frame.start_window_drag(*canvas.window_drag);
    const RectF& c = canvas.image;
    const float ppp = frame.pixels_per_point();
    const bool composed = frame.presents_through_composition();

    if (doc.frame_drag) {
        show_drag_outline(shared, context);
        // Open menus and windows stay clickable while a frame handle is dragged.
        update_editor_window_shape(shared, context, {{c.x(), c.y(), c.right(), c.bottom(), 0}}, ppp, composed);
        return;
    }
    shared.drag_outline.reset();

    const EditorPanelPlacement place = place_editor_panels(c, content);
    std::vector<ShapeRect> shapes = image_frame_shapes(c);

    // The tools panel, kept inside the window wherever the user's offset puts it.
    const ImVec2 offset = editor_toolbar_offset();
    const ImVec2 tools_size = last_area_size(kToolsArea);
    const PointF tools_at =
        keep_tools_panel_inside({place.tools_x + offset.x, place.tools_y + offset.y}, tools_size.x, tools_size.y, content);
    ToolsPanelResult tools;
    if (begin_area(kToolsArea, ImVec2(tools_at.x, tools_at.y), ImVec2(0.5f, 0))) {
        tools = show_editor_tools_panel(ImVec2(content.x(), content.y()), ImVec2(content.right(), content.bottom()), shared);
    }
    ImGui::End();
    if (area_drawn(kToolsArea)) shapes.push_back({tools.min.x, tools.min.y, tools.max.x, tools.max.y, kToolsCorner});
    // The tool settings go to the settings file only when the user changed one of them.
    if (EditorSettingsUpdate after = make_editor_settings_update(doc); after != before) {
        shared.settings_update = std::move(after);
        context.repaint.repaint();
    }
    if (tools.eyedropper_clicked) start_eyedropper(shared, context);

    size_t from = shapes.size();
    if (begin_area(kWindowActionsArea, ImVec2(place.side, place.top))) show_window_actions(shared, actions, shapes);
    ImGui::End();
    keep_when_drawn(kWindowActionsArea, shapes, from);
    if (actions.finish()) return;
    from = shapes.size();
    if (begin_area(kOutputActionsArea, ImVec2(place.side, place.output_top))) show_output_actions(shared, actions, shapes);
    ImGui::End();
    keep_when_drawn(kOutputActionsArea, shapes, from);
    if (actions.finish() || !shared.document) return;

    show_status_pill(shared, ImVec2(place.status_x, place.status_y));
    shapes.push_back(move_handle_shape(c));

    update_editor_window_shape(shared, context, shapes, ppp, composed);
}

void show_editor_viewport(ViewportFrame& frame, const EditorWindowInput& input) {
    if (!input.editor || !input.platform) return;
    std::lock_guard lock(input.editor->mutex);
    EditorShared& shared = input.editor->state;
    EditorContext context{*input.platform, input.repaint};

    const bool escape = escape_pressed() && !ImGui::GetIO().WantTextInput;
    EditorDocument* doc = shared.document.get();
    if (escape && popup_open()) {
        // Escape closes an open menu or the colour dialog, never the editor with it.
        ImGui::ClosePopupToLevel(0, true);
    } else if (escape && doc && (doc->number_edit.open || doc->text_edit.open)) {
        // Likewise the badge number window and a text field that lost the keyboard: closed
        // unchanged, the annotations kept.
        apply_number_editor(*doc, false, true);
        apply_text_editor(*doc, false, true);
    } else if (frame.close_requested() || escape) {
        close_editor(shared, context);
        frame.close();
        return;
    }
    const bool first_frame = std::exchange(shared.just_opened, false);
    if (first_frame) frame.request_focus();

    std::vector<RoundedRect> shape_before;
    if (shared.presented_tx) shape_before = shared.window_shape;
    show_editor_window(shared, context, frame);

    if (shared.presented_tx) {
        // The native window may not exist before the first frame is done. The overlay goes
        // once the window shows as it stays: a shape that changed this frame is not on the
        // screen yet, and what the overlay uncovers is what lies outside the shape.
        const bool shape_holds = !shared.window_shape.empty() && shared.window_shape == shape_before;
        const std::optional<NativeWindow> window =
            first_frame || !shape_holds ? std::nullopt : context.platform.find_editor_window();
        if (window) {
            Sender<EditorPresented> sender = std::move(*shared.presented_tx);
            shared.presented_tx.reset();
            context.platform.notify_when_presented(*window, std::move(sender));
        } else {
            context.repaint.repaint_of(kEditorViewportId);
        }
    }
}

}  // namespace zelmot
