// The press animation, glass panels with the editor's blurred backdrop, the program's own
// buttons and icons as toolkit images.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "chrome/look_constants.h"
#include "chrome/look_kit.h"

namespace zelmot {

// [SECTION] Press animation

namespace {

constexpr std::string_view kPressSalt = "press";
// Time for the full travel from 0 to 1. A frame of 1/60 s moves the value by about 0.196, so a
// press takes six such steps.
constexpr double kPressSeconds = 0.085;

}  // namespace

// Keeps one state per widget id between frames. The buttons call it only after their visibility
// check, so the animation of a button that is scrolled out of view stands still until it is drawn
// again.
float animate_press(const Response& response) {
    const ImGuiID id = salted_id(response.id, kPressSalt);
    const double now = gui_clock();
    PressState& s = press_state(id);
    // A value at rest counts no time: the loop sleeps while nothing moves, so the time since
    // the widget's last frame says nothing about when the press came. A motion starts at
    // the frame that sees it and advances by the frames the repaints bring.
    if (s.value == s.target) s.time = now;
    // The target changes only after the rest check above, which has to compare the value with the
    // previous frame's target. Set earlier, a fresh press would no longer look at rest, and the
    // whole idle time would count as one step and jump straight to 1.
    s.target = response.held ? 1.0f : 0.0f;
    // A clock that reads earlier than the stored time gives a step of 0 instead of moving the
    // value the wrong way.
    const float step = float(std::max(0.0, now - s.time) / kPressSeconds);
    s.time = now;
    // Clamping lands exactly on the target (0.9 plus a step of 0.2 gives 1.0), which the exact
    // comparison below relies on to stop asking for repaints.
    s.value = s.target > s.value ? std::min(s.target, s.value + step) : std::max(s.target, s.value - step);
    if (s.value != s.target) request_gui_repaint();
    return s.value;
}

// [SECTION] Glass panels

namespace {

constexpr std::string_view kEditorViewport = "screenshot-editor";
constexpr float kBackdropSheenScale = 0.65f;

float snap(float v, float p) { return float(round_half_away(v * p)) / p; }

uint8_t scale_sheen(uint8_t c) { return uint8_t(std::floor(std::clamp(c * kBackdropSheenScale + 0.5f, 0.0f, 255.0f))); }

}  // namespace

// Returns the shapes from back to front: edge, backdrop if there is one, sheen if the reflection
// texture exists, outline. add_shapes draws them in that order, so each push has to keep its
// place.
GlassPanel paint_glass_panel(ImVec2 min, ImVec2 max, int radius, Color32 tint, Color32 edge) {
    const WindowLook& look = window_look();
    const float p = look.pixels_per_point > 0 ? look.pixels_per_point : 1.0f;
    const float px = 1.0f / p;
    const float r = float(std::clamp(radius, 0, 255));
    // With both corners on whole pixels, the one-pixel edge and outline cover full pixels instead
    // of blurring over two.
    const ImVec2 a(snap(min.x, p), snap(min.y, p)), b(snap(max.x, p), snap(max.y, p));

    const LinearRgba lin_tint = to_linear(tint);
    // Adding a quarter of opaque black to three quarters of the tint darkens the edge while an
    // opaque tint stays opaque, as the alpha shares sum to 1.
    const Color32 edge_fill = to_color32(lin_tint * 0.75f + LinearRgba{0, 0, 0, 0.25f});
    GlassPanel shapes;
    // The edge reaches one pixel beyond the snapped rectangle on every side, so a panel paints
    // slightly outside the bounds it was given.
    shapes.push_back({{a.x - px, a.y - px}, {b.x + px, b.y + px}, r, edge_fill});

    const float inset = radius < 3 ? 1.0f / p : 2.0f / p;
    const ImVec2 in_a(a.x + inset, a.y + inset), in_b(b.x - inset, b.y - inset);
    // A panel too small to have an inside consists of its edge alone.
    if (in_b.x <= in_a.x || in_b.y <= in_a.y) return shapes;
    // The radius shrinks by the inset rounded up to whole points: at 1.5 pixels per point an inset
    // of 1.33 turns a radius of 10 into 8.
    const float inner_r = std::max(0.0f, r - std::ceil(inset));

    Color32 sheen = to_color32(lin_tint * 0.9f + LinearRgba::grey(0.1f));
    if (look.viewport_id == kEditorViewport) {
        // This local copy shares ownership of the texture only until the block ends; the shape
        // pushed below carries just the texture id.
        std::optional<GlassBackdrop> backdrop = find_glass_backdrop();
        if (backdrop && backdrop->texture && backdrop->size.x > 0 && backdrop->size.y > 0) {
            const ImVec2 s = backdrop->size;
            // The backdrop's size is in points from the window's corner, so dividing by it samples
            // the part lying right behind the panel: a left edge at 100 over a backdrop 800 wide
            // gives u = 0.125. White leaves the texture's colours unchanged.
            shapes.push_back({in_a, in_b, inner_r, Color32::rgb(255, 255, 255), backdrop->texture->id(),
                              {in_a.x / s.x, in_a.y / s.y}, {in_b.x / s.x, in_b.y / s.y}});
            // Over a backdrop the sheen has to let it show through, so all four premultiplied
            // channels shrink together; an alpha of 255 becomes 166.
            sheen = {scale_sheen(sheen.r), scale_sheen(sheen.g), scale_sheen(sheen.b), scale_sheen(sheen.a)};
        }
    }
    if (ImTextureID reflection = glass_reflection_texture()) {
        shapes.push_back({in_a, in_b, inner_r, sheen, reflection});
    }
    const Color32 line = to_color32(to_linear(edge) * 0.8f + lin_tint * 0.2f);
    shapes.push_back({in_a, in_b, inner_r, line, nullptr, {0, 0}, {1, 1}, px});
    return shapes;
}

// The stroke is tested first, so a shape with a stroke is only outlined even if it also names a
// texture. Colours are converted because the draw list takes straight alpha, not premultiplied.
void add_shapes(ImDrawList* painter, const GlassPanel& panel) {
    for (const PanelShape& s : panel) {
        const ImU32 col = to_straight_u32(s.color);
        if (s.stroke > 0) {
            // Inside the rectangle: the path runs half a stroke in from its edge.
            const float h = s.stroke * 0.5f;
            // A stroke is centred on its path: for a rectangle from 10 to 20 and a stroke of 1,
            // the path runs from 10.5 to 19.5 and the ink ends exactly at the edges.
            painter->PathRect(s.min + ImVec2(h, h), s.max - ImVec2(h, h), std::max(0.0f, s.radius - h));
            painter->PathStroke(col, ImDrawFlags_Closed, s.stroke);
        } else if (s.texture) {
            painter->AddImageRounded(s.texture, s.min, s.max, s.uv0, s.uv1, col, s.radius);
        } else {
            painter->AddRectFilled(s.min, s.max, col, s.radius);
        }
    }
}

std::optional<GlassBackdrop> find_glass_backdrop() {
    if (GlassBackdrop* b = gui_memory().get<GlassBackdrop>(kGlassBackdropId)) return *b;
    return std::nullopt;
}

// Only a backdrop stored under kGlassBackdropId is seen by find_glass_backdrop and removed by
// forget_glass_backdrop.
void store_glass_backdrop(std::string_view id, std::shared_ptr<GuiTexture> texture, ImVec2 size) {
    gui_memory().put(id, GlassBackdrop{std::move(texture), size});
}

void forget_glass_backdrop() { gui_memory().erase(kGlassBackdropId); }

// [SECTION] Icons as toolkit images

namespace {

// Owns the uploaded texture, so the ids handed out in IconImage depend on this entry staying in
// the store.
struct ToolbarIconEntry {
    std::shared_ptr<GuiTexture> texture;
    UvRect uv;
};

}  // namespace

// Uploads an icon on its first use and serves it from the store afterwards. The tint is not part
// of the key, since it is applied while drawing and one texture serves every colour.
IconImage show_toolbar_icon(const IconAsset& icon, Color32 tint) {
    const std::string key = pair_id("toolbar-icon", icon.id);
    GuiMemory& store = gui_memory();
    ToolbarIconEntry* entry = store.get<ToolbarIconEntry>(key);
    if (!entry) {
        RgbaBitmap pixels(kIconSide, kIconSide);
        // The icon must not hold more pixels than the kIconSide square bitmap, as the copy does
        // not check the destination's size.
        std::copy(icon.pixels.begin(), icon.pixels.end(), pixels.pixels.begin());
        std::shared_ptr<GuiTexture> texture = GuiTexture::upload(pixels);
        // Nothing is stored after a failed upload, so the next call tries again; meanwhile
        // IconImage::paint skips the null texture.
        if (!texture) return {nullptr, icon_crop(icon), tint};  // nothing to draw with yet
        entry = &store.put(key, ToolbarIconEntry{std::move(texture), icon_crop(icon)});
    }
    return {entry->texture->id(), entry->uv, tint};
}

void IconImage::paint(ImDrawList* painter, ImVec2 min, ImVec2 max) const {
    if (!texture) return;
    painter->AddImage(texture, min, max, {uv.u0, uv.v0}, {uv.u1, uv.v1}, to_straight_u32(tint));
}

void IconImage::add() const {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImRect bb(window->DC.CursorPos, window->DC.CursorPos + size);
    // The layout advances before the clipping test, so an icon out of view still takes its place
    // and the items after it do not shift.
    ImGui::ItemSize(bb);
    if (!ImGui::ItemAdd(bb, 0)) return;
    paint(window->DrawList, bb.Min, bb.Max);
}

// [SECTION] Buttons

namespace {

constexpr float kHoverBrightening = 0.13f;
constexpr Color32 kAccent = Color32::rgb(44, 115, 168);
constexpr Color32 kLabeledBase = Color32::rgb(38, 52, 69);
constexpr float kLabeledHeight = 46;
constexpr int kLabeledRadius = 10;
constexpr Color32 kGlassEdge = Color32::rgb(128, 149, 172);
constexpr Color32 kActiveEdge = Color32::rgb(169, 217, 253);
constexpr float kToolbarSide = 38;
constexpr int kToolbarRadius = 8;

// Allocates the rectangle as an item and runs the toolkit's button behaviour on it.
Response button_item(ImGuiID id, const ImRect& bb) {
    Response r;
    r.id = id;
    r.min = bb.Min;
    r.max = bb.Max;
    ImGui::ItemSize(bb);
    // A clipped item returns with its id and rectangle set and all flags false.
    if (!ImGui::ItemAdd(bb, id)) return r;
    r.clicked = ImGui::ButtonBehavior(bb, id, &r.hovered, &r.held);
    ImGuiContext& g = *GImGui;
    // The focus counts only while the toolkit shows its navigation highlight, so a widget that was
    // merely clicked with the mouse does not look focused.
    r.focused = g.NavId == id && !g.NavDisableHighlight && ImGui::IsWindowFocused();
    return r;
}

ImFont* font_or_default(ImFont* font) { return font ? font : ImGui::GetFont(); }

// A premultiplied colour with its opacity scaled by `alpha` (0..1).
Color32 faded(Color32 c, float alpha) {
    const float k = std::clamp(alpha, 0.0f, 1.0f);
    auto f = [k](uint8_t v) { return uint8_t(std::lround(float(v) * k)); };
    // Alpha is scaled along with the colours to keep the result premultiplied: opaque white at 0.5
    // becomes 128 in all four channels.
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

}  // namespace

LabeledButton show_labeled_button(const IconAsset& icon, std::string_view label) {
    return {show_toolbar_icon(icon, Color32::rgb(255, 255, 255)), std::string(label)};
}

Response show_icon_button(const LabeledButton& button) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    const ImVec2 pos = window->DC.CursorPos;
    // Takes the rest of the row; the lower bound keeps the width positive when no room is left.
    const ImRect bb(pos, pos + ImVec2(std::max(ImGui::GetContentRegionAvail().x, 1.0f), kLabeledHeight));
    // The id comes from the whole label, hidden suffix included, so buttons with the same visible
    // text in one id scope need different "##" suffixes.
    const ImGuiID id = window->GetID(button.label.data(), button.label.data() + button.label.size());
    Response r = button_item(id, bb);
    if (!ImGui::IsItemVisible()) return r;

    const float press = animate_press(r);
    const float h = r.hovered ? kHoverBrightening : 0.0f;
    const Color32 tint = button_body(kLabeledBase, h, press);
    add_shapes(window->DrawList, paint_glass_panel(bb.Min, bb.Max, kLabeledRadius, tint, kGlassEdge));

    // The icon shrinks from 21 to 19 points around its fixed centre as the press goes from 0 to 1.
    const float side = 21 - 2 * press;
    const ImVec2 c(bb.Min.x + 20, (bb.Min.y + bb.Max.y) * 0.5f);
    button.image.paint(window->DrawList, c - ImVec2(side / 2, side / 2), c + ImVec2(side / 2, side / 2));
    if (!button.label.empty()) {
        ImFont* font = font_or_default(kit_fonts().label);
        const float size = 16.0f;
        const char* text = button.label.data();
        // A "##" or "###" suffix only names the widget, as everywhere in the toolkit.
        const char* end = ImGui::FindRenderedTextEnd(text, text + button.label.size());
        const ImVec2 text_size = font->CalcTextSizeA(size, FLT_MAX, 0, text, end);
        // The text starts at 39, which leaves 8.5 points after an unpressed icon that ends at 20 +
        // 10.5; it stays put while the icon shrinks.
        window->DrawList->AddText(font, size, ImVec2(bb.Min.x + 39, c.y - text_size.y * 0.5f), IM_COL32_WHITE, text, end);
    }
    ImGui::RenderNavHighlight(bb, id);
    return r;
}

Response show_toolbar_button(const ToolbarButton& button) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, pos + ImVec2(kToolbarSide, kToolbarSide));
    const ImGuiID id = next_auto_id();
    Response r = button_item(id, bb);
    if (!ImGui::IsItemVisible()) return r;

    const float press = animate_press(r);
    const Color32 base = button.active ? kAccent : button.tint;
    // Keyboard focus brightens the body like hovering, because this button draws no navigation
    // highlight of its own.
    const float h = (r.hovered || r.focused) ? kHoverBrightening : 0.0f;
    const Color32 body = button_body(base, h, press);
    add_shapes(window->DrawList, paint_glass_panel(bb.Min, bb.Max, kToolbarRadius, body, button.active ? kActiveEdge : kGlassEdge));
    const float side = 20 - 3 * press;
    const ImVec2 c = (bb.Min + bb.Max) * 0.5f;
    button.image.paint(window->DrawList, c - ImVec2(side / 2, side / 2), c + ImVec2(side / 2, side / 2));
    return r;
}

IconTextButton show_icon_text_button(const IconAsset& icon, std::string_view text) {
    return {show_toolbar_icon(icon, idle_text_color()), std::string(text)};
}

Response IconTextButton::add() const {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* t = text.data();
    const char* end = t + text.size();
    const ImVec2 text_size = ImGui::CalcTextSize(t, end, true);
    // Without visible text the gap goes too, leaving the icon with equal padding on both sides.
    const float gap = text_size.x > 0 ? style.ItemInnerSpacing.x : 0;
    const ImVec2 size(std::max(min_size.x, style.FramePadding.x * 2 + image.size.x + gap + text_size.x),
                      std::max({min_size.y, ImGui::GetFrameHeight(), image.size.y}));
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, pos + size);
    Response r = button_item(window->GetID(t, end), bb);
    if (!ImGui::IsItemVisible()) return r;

    ImRect shown = bb;
    // Only the painted background grows. Layout, hit testing, icon and text keep using `bb`, so
    // neighbouring widgets do not move on hover.
    if (r.hovered || r.held) shown.Expand(look::kHoverExpansion);
    const ImGuiCol col = r.held || selected ? ImGuiCol_ButtonActive : r.hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
    window->DrawList->AddRectFilled(shown.Min, shown.Max, ImGui::GetColorU32(col), style.FrameRounding);
    const float cy = (bb.Min.y + bb.Max.y) * 0.5f;
    const ImVec2 icon_min(bb.Min.x + style.FramePadding.x, cy - image.size.y * 0.5f);
    // A disabled button fades its icon by the style's alpha, as the toolkit fades the text.
    IconImage icon = image;
    icon.tint = faded(image.tint, style.Alpha);
    icon.paint(window->DrawList, icon_min, icon_min + image.size);
    if (text_size.x > 0) ImGui::RenderText(ImVec2(icon_min.x + image.size.x + gap, cy - text_size.y * 0.5f), t, end);
    ImGui::RenderNavHighlight(bb, r.id);
    return r;
}

}  // namespace zelmot
