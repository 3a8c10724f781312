/*
 * Draws the tool palette and the panel's drag handle anew each frame, applying input to the
 * document as it goes. show_tool_palette walks kPaletteItems, placing buttons through WrapRow,
 * then adds the eyedropper, colour, line width and history controls. Tool buttons write doc.tool
 * directly, while recolouring, undo, redo and clearing go through the document's functions.
 * Between frames, gui_memory() keeps each group's last variant and the panel's dragged offset. The
 * macro must precede the first Dear ImGui include, since the ImVec2 arithmetic below relies on it.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "editor/tool_palette_gui.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>

#include "chrome/look_kit.h"
#include "editor/tool_settings.h"
#include "host/gui_store.h"

namespace zelmot {

namespace {

constexpr Color32 kToolbarTint = Color32::rgb(38, 52, 69);
constexpr Color32 kChevronTint = Color32::rgb(216, 216, 216);
constexpr Color32 kHandleDots = Color32::rgb(220, 220, 220);
constexpr Color32 kWhite = Color32::rgb(255, 255, 255);
// A disabled button's icon: white at 40 %, premultiplied.
constexpr Color32 kDisabledIcon{102, 102, 102, 102};

// Also the height of a row's line. Group buttons are placed without centring, so they line up only
// because kToolGroupHeight is 38 too.
constexpr float kButtonSide = 38;
constexpr float kHandleWidth = 20, kHandleHeight = 38;
constexpr float kHandleDotRadius = 1.5f;
// Offsets from the handle's centre: two columns of three dots.
const ImVec2 kHandleDotOffsets[] = {{-3, -6}, {-3, 0}, {-3, 6}, {3, -6}, {3, 0}, {3, 6}};
constexpr float kSeparatorSpacing = 6;
constexpr float kLineWidthFieldWidth = 64;

constexpr const char* kGroupIdPrefix = "tool-group";
constexpr const char* kChevronIcon = "icon-menu-chevron";

ImU32 u32(Color32 c) { return to_straight_u32(c); }

// The variant last used in a group, one byte under the group's id.
std::string remembered_key(ImGuiID group_id) { return pair_id(kGroupIdPrefix, std::to_string(group_id)); }

// Empty until a variant of this group has been stored, which lets shown_variant fall back to the
// default.
std::optional<uint8_t> remembered_variant(ImGuiID group_id) {
    if (const uint8_t* v = gui_memory().get<uint8_t>(remembered_key(group_id))) return *v;
    return std::nullopt;
}

void remember_variant(ImGuiID group_id, Tool tool) { gui_memory().put(remembered_key(group_id), uint8_t(tool)); }

void hover_text(const Response& r, std::string_view text) {
    // The precision argument bounds the read, since a string_view need not end in a zero byte.
    if (r.hovered) ImGui::SetTooltip("%.*s", int(text.size()), text.data());
}

// One part of a split button: an item of its own over `bb`, already counted in the layout.
Response part_item(ImGuiID id, const ImRect& bb) {
    Response r;
    r.id = id;
    r.min = bb.Min;
    r.max = bb.Max;
    // A clipped part returns with its rectangle set but no hover or click, so the caller can still
    // use the bounds for painting.
    if (!ImGui::ItemAdd(bb, id)) return r;
    r.clicked = ImGui::ButtonBehavior(bb, id, &r.hovered, &r.held);
    ImGuiContext& g = *GImGui;
    // Keyboard focus counts only while the navigation highlight is visible, so a mouse click alone
    // does not leave the part looking focused.
    r.focused = g.NavId == id && !g.NavDisableHighlight && ImGui::IsWindowFocused();
    return r;
}

void paint_icon_centred(const IconImage& image, const ImRect& part, float side) {
    const ImVec2 c = part.GetCenter();
    image.paint(ImGui::GetWindowDrawList(), c - ImVec2(side / 2, side / 2), c + ImVec2(side / 2, side / 2));
}

// Lays the items of a row out left to right and starts a new line before an item that would
// reach past `max_width` from the row's left edge. Lines are kButtonSide high; smaller items
// are centred in them.
class WrapRow {
public:
    // left_ is taken before the group opens, and right_ is computed from it, so left_ must stay
    // declared first.
    explicit WrapRow(float max_width) : left_(ImGui::GetCursorScreenPos().x), right_(left_ + max_width) {
        ImGui::BeginGroup();
    }
    ~WrapRow() { ImGui::EndGroup(); }
    WrapRow(const WrapRow&) = delete;
    WrapRow& operator=(const WrapRow&) = delete;

    // Before an item `width` wide, after `gap` points of space (the toolkit's spacing when < 0).
    void next(float width, float gap = -1) {
        // The first item stays at the row's start and never wraps, even when it is wider than the
        // row.
        if (first_) {
            first_ = false;
            return;
        }
        // An explicit gap wins; otherwise the one set by gap_after is used and reset, so it
        // applies to a single item.
        if (gap < 0) gap = std::exchange(gap_after_, -1.0f);
        const float spacing = gap >= 0 ? gap : ImGui::GetStyle().ItemSpacing.x;
        // The cursor already stands on a new line after the previous item, so wrapping means just
        // not calling SameLine. With that item ending at 100, a spacing of 8 and a width of 38,
        // the row must reach at least 146.
        if (ImGui::GetItemRectMax().x + spacing + width <= right_) ImGui::SameLine(0, spacing);
    }
    // The space between the last item and the next one, instead of the toolkit's.
    void gap_after(float gap) { gap_after_ = gap; }

    // An item of `size` centred in a line of kButtonSide.
    template <typename Draw>
    void centred(ImVec2 size, Draw draw, float gap = -1) {
        next(size.x, gap);
        const ImVec2 cell = ImGui::GetCursorScreenPos();
        // A swatch 32 high is moved down by 3. Rounding down keeps the shift whole, and an item
        // taller than the line starts at its top.
        const float dy = std::max(0.0f, std::floor((kButtonSide - size.y) * 0.5f));
        ImGui::BeginGroup();
        ImGui::SetCursorScreenPos(cell + ImVec2(0, dy));
        draw();
        // Back at the cell's corner, the dummy gives the group the full line height whatever was
        // drawn. The closed group becomes the last item, whose right edge next() measures.
        ImGui::SetCursorScreenPos(cell);
        ImGui::Dummy(ImVec2(size.x, kButtonSide));
        ImGui::EndGroup();
    }

private:
    float left_, right_;
    bool first_ = true;
    float gap_after_ = -1;
};

}  // namespace

Response show_editor_button(std::string_view icon, Color32 tint, bool active, bool enabled, std::string_view hover) {
    const IconImage image = show_toolbar_icon(icon_asset(icon), enabled ? kWhite : kDisabledIcon);
    ImGui::BeginDisabled(!enabled);
    Response r = show_toolbar_button({image, tint, active});
    ImGui::EndDisabled();
    if (!enabled) r.clicked = r.held = false;
    // Disabled buttons are normally not reported as hovered; the flag keeps their tooltips
    // working.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%.*s", int(hover.size()), hover.data());
    return r;
}

ImVec2 editor_toolbar_offset() {
    // Nothing is stored before the first drag or after a double click on the handle, and the
    // offset is then zero.
    if (const ImVec2* offset = gui_memory().get<ImVec2>(kToolbarOffsetId)) return *offset;
    return ImVec2(0, 0);
}

void show_tool_button(EditorDocument& doc, Tool tool) {
    const ToolInfo& row = tool_info(tool);
    // Scopes the button's id by tool, keeping the plain tool buttons apart.
    ImGui::PushID(int(tool));
    const Response r = show_editor_button(row.icon, kToolbarTint, doc.tool == tool, true, row.label);
    ImGui::PopID();
    if (r.clicked) doc.tool = tool;
}

void show_tool_menu(const ToolGroup& group, EditorDocument& doc, ImGuiID group_id) {
    // One column of equally wide buttons, as wide as the longest label needs.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The first pass measures the labels, because the width has to be known before the first
    // button is added.
    float widest = 0;
    for (Tool variant : group.variants) {
        const std::string_view label = tool_info(variant).label;
        widest = std::max(widest, ImGui::CalcTextSize(label.data(), label.data() + label.size()).x);
    }
    for (Tool variant : group.variants) {
        const ToolInfo& row = tool_info(variant);
        IconTextButton button = show_icon_text_button(icon_asset(row.icon), row.label);
        // With a padding of 8, an icon of 20, an inner spacing of 4 and a widest label of 100, the
        // button is at least 140 wide.
        button.min_size.x = style.FramePadding.x * 2 + button.image.size.x + style.ItemInnerSpacing.x + widest;
        button.selected = doc.tool == variant;
        if (button.add().clicked) {
            doc.tool = variant;
            // The id comes from the caller because the popup is a window with its own id stack:
            // hashing the group's name here would give another key.
            remember_variant(group_id, variant);
            ImGui::CloseCurrentPopup();
        }
    }
}

void show_tool_group(EditorDocument& doc, const ToolGroup& group) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImGuiID group_id = window->GetID(group.name.data(), group.name.data() + group.name.size());
    const bool active = group_holds(group, doc.tool);
    const Tool shown = shown_variant(group, doc.tool, remembered_variant(group_id));
    // Stored whenever the group holds the current tool, however it was chosen, so the button keeps
    // showing that variant after a switch to another group or the pen.
    if (active) remember_variant(group_id, doc.tool);

    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, pos + ImVec2(kToolGroupWidth, kToolGroupHeight));
    // Advances the layout once for the whole button; the two parts then only register their own
    // areas inside it.
    ImGui::ItemSize(bb);
    // The pick part gets 56 - 18 = 38 points, the width of a plain button.
    const float split = bb.Max.x - kToolGroupVariantsWidth;
    const Response pick = part_item(salted_id(group_id, "pick"), ImRect(bb.Min, ImVec2(split, bb.Max.y)));
    hover_text(pick, tool_info(shown).label);
    const Response variants = part_item(salted_id(group_id, "variants"), ImRect(ImVec2(split, bb.Min.y), bb.Max));
    hover_text(variants, group.name);

    const float pp = animate_press(pick), pv = animate_press(variants);
    // Hovering or focusing either part lights the whole button, since both share one panel.
    const bool highlighted = pick.hovered || pick.focused || variants.hovered || variants.focused;
    const ToolGroupColors colors = tool_group_colors(active, highlighted, pp, pv);
    // Draw order is paint order: the panel goes first so that the icons lie on top.
    add_shapes(window->DrawList, paint_glass_panel(bb.Min, bb.Max, kToolGroupRadius, colors.fill, colors.edge));
    paint_icon_centred(show_toolbar_icon(icon_asset(tool_info(shown).icon), kWhite), ImRect(pick.min, pick.max), group_icon_side(pp));
    paint_icon_centred(show_toolbar_icon(icon_asset(kChevronIcon), kChevronTint), ImRect(variants.min, variants.max),
                       group_chevron_side(pv));

    // Runs after painting, so the button's active colours appear on the next frame.
    if (pick.clicked) doc.tool = shown;
    // EndPopup may be called only when the popup was opened, hence inside the branch.
    if (begin_attached_popup(variants, salted_id(group_id, "menu"))) {
        show_tool_menu(group, doc, group_id);
        ImGui::EndPopup();
    }
}

bool show_tool_palette(EditorDocument& doc, bool undo_request, bool redo_request, float max_width) {
    // Opens a layout group that the destructor closes on return, so the whole palette counts as
    // one item to the caller.
    WrapRow row(max_width);
    for (const PaletteItem& item : kPaletteItems) {
        switch (item.kind) {
        case PaletteItemKind::Group:
            row.next(kToolGroupWidth);
            show_tool_group(doc, *item.group);
            break;
        case PaletteItemKind::Tool:
            row.next(kButtonSide);
            show_tool_button(doc, item.tool);
            break;
        case PaletteItemKind::Separator: {
            // The toolkit's separator between items of a row: a thin vertical line.
            row.next(1, kSeparatorSpacing);
            ImGuiWindow* w = ImGui::GetCurrentWindow();
            const ImVec2 p = w->DC.CursorPos;
            const ImRect bb(p, p + ImVec2(1, kButtonSide));
            ImGui::ItemSize(bb);
            // Id 0 makes the line non-interactive, but it still becomes the last item, from which
            // next() measures the following gap.
            ImGui::ItemAdd(bb, 0);
            w->DrawList->AddLine(p + ImVec2(0.5f, 0), p + ImVec2(0.5f, kButtonSide), ImGui::GetColorU32(ImGuiCol_Separator));
            row.gap_after(kSeparatorSpacing);
            break;
        }
        }
    }

    row.next(kButtonSide);
    // The click is only reported through the return value; nothing here starts picking a colour.
    const Response eyedropper = show_editor_button("icon-tool-eyedropper", kToolbarTint, false, true, "Пипетка · взять цвет с экрана · Esc — отмена");

    // The swatch edits a copy, so the document's colour changes only through recolor_selected.
    Rgba8 colour = doc.color;
    row.centred(ImVec2(34, 32), [&] {
        if (show_color_swatch_button(colour)) recolor_selected(doc, colour);
    });

    row.centred(ImVec2(kLineWidthFieldWidth, ImGui::GetFrameHeight()), [&] {
        // Clamped before and after the field and written back each frame, so a width outside the
        // limits is corrected even without input. At a speed of 0.1, ten pixels of dragging change
        // it by 1.
        uint32_t width = std::clamp(doc.line_width, kMinLineWidth, kMaxLineWidth);
        ImGui::SetNextItemWidth(kLineWidthFieldWidth);
        const uint32_t lo = kMinLineWidth, hi = kMaxLineWidth;
        ImGui::DragScalar("##line-width", ImGuiDataType_U32, &width, 0.1f, &lo, &hi, "%u px", ImGuiSliderFlags_AlwaysClamp);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Толщина линии");
        doc.line_width = std::clamp(width, kMinLineWidth, kMaxLineWidth);
    });

    row.next(kButtonSide);
    const Response undo = show_editor_button("icon-action-undo", kToolbarTint, false, !doc.undo.empty(), "Отменить");
    // A click and the shortcut in the same frame count as one undo.
    if (undo.clicked || undo_request) undo_last_change(doc);

    row.next(kButtonSide);
    // The redo history is checked after the undo above has run, so the button reflects it in the
    // same frame.
    const Response redo = show_editor_button("icon-action-redo", kToolbarTint, false, !doc.redo.empty(), "Повторить");
    if (redo.clicked || redo_request) redo_last_change(doc);

    row.next(kButtonSide);
    const Response clear = show_editor_button("icon-action-clear", kToolbarTint, false, !doc.annotations.empty(), "Очистить аннотации");
    if (clear.clicked) clear_annotations(doc);

    return eyedropper.clicked;
}

void show_toolbar_drag_handle(ImVec2 current_offset) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImGuiIO& io = ImGui::GetIO();
    // The button stays active while the mouse is held, so a drag continues when the pointer leaves
    // the handle.
    ImGui::InvisibleButton("##toolbar-handle", ImVec2(kHandleWidth, kHandleHeight));
    const ImRect bb(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    const ImVec2 c = bb.GetCenter();
    for (ImVec2 d : kHandleDotOffsets) window->DrawList->AddCircleFilled(c + d, kHandleDotRadius, u32(kHandleDots));

    const bool hovered = ImGui::IsItemHovered();
    if (hovered || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (hovered) ImGui::SetTooltip("Перетащить панель · двойной щелчок — вернуть вниз");

    // The reference points into the window's storage and is valid only until another key is added
    // there, so add none before its last use below.
    bool& was_dragging = *ImGui::GetStateStorage()->GetBoolRef(salted_id(ImGui::GetItemID(), "drag"), false);
    // Forgetting the offset makes editor_toolbar_offset return zero again. The return skips the
    // drag handling for this frame.
    if (ImGui::IsItemActivated() && io.MouseDoubleClicked[0]) {
        gui_memory().erase(kToolbarOffsetId);
        was_dragging = false;
        return;
    }
    // IsMouseDragging waits until the pointer has passed the toolkit's drag threshold, so a plain
    // click does not move the panel.
    const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    const std::string start_key = pair_id(kToolbarOffsetId, "start");
    if (dragging) {
        // The starting offset is saved only on a drag's first frame. From a start of 10, movements
        // of 5 and then 8 give 15 and 18; adding to the current offset instead would give 23.
        if (!was_dragging) gui_memory().put(start_key, current_offset);
        const ImVec2* start = gui_memory().get<ImVec2>(start_key);
        // The whole movement since the press, so the panel follows the pointer exactly.
        const ImVec2 moved = io.MousePos - io.MouseClickedPos[0];
        gui_memory().put(kToolbarOffsetId, (start ? *start : current_offset) + moved);
        request_gui_repaint();
    }
    // Cleared once the drag ends, so the next one records a new start.
    was_dragging = dragging;
}

}  // namespace zelmot
