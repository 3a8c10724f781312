// Cards, card titles, the dialog footer, pill buttons, colour swatches and the logo.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include <algorithm>

#include "base/color_text.h"
#include "chrome/look_constants.h"
#include "chrome/look_kit.h"

namespace zelmot {

namespace {

struct CardPalette {
    Color32 gradient[3];  // top, middle, bottom
    Color32 outline;
};
constexpr CardPalette kCardDark{{Color32::rgb(52, 64, 80), Color32::rgb(40, 51, 67), Color32::rgb(35, 46, 61)}, Color32::rgb(71, 87, 107)};
constexpr CardPalette kCardLight{{Color32::rgb(255, 255, 255), Color32::rgb(248, 251, 255), Color32::rgb(236, 243, 251)}, Color32::rgb(190, 204, 222)};
constexpr float kCardMarginX = 20, kCardMarginY = 16, kCardRadius = 14;

constexpr Color32 kFooterDark = Color32::rgb(30, 41, 57), kFooterLight = Color32::rgb(245, 249, 255);
constexpr float kFooterMarginX = 20, kFooterMarginY = 12, kFooterMinHeight = 20;

struct PillPalette {
    Color32 primary_fill, primary_outline, secondary_fill, secondary_outline;
};
constexpr PillPalette kPillDark{Color32::rgb(49, 105, 159), Color32::rgb(109, 168, 222), Color32::rgb(48, 62, 81), Color32::rgb(84, 103, 127)};
constexpr PillPalette kPillLight{Color32::rgb(196, 224, 250), Color32::rgb(112, 161, 205), Color32::rgb(236, 242, 250), Color32::rgb(178, 196, 217)};
constexpr float kPillHeight = 36, kPillRadius = 9;

constexpr float kSwatchRadius = 6;
constexpr float kSwatchButtonWidth = 34, kSwatchButtonHeight = 32;
constexpr float kLogoSide = 30;
constexpr float kPopupGap = 4;
const ImVec2 kPopupPadding(8, 8);

// Narrows the current window's content region to end at `right` (and `bottom`) for nested
// layout, restoring it when done.
class ContentBounds {
public:
    // Both rectangles are saved before either is changed, because the toolkit reads the available
    // width from one and full-width items use the other. The minimum means nested bounds can
    // narrow the area but not widen it. A negative `bottom` leaves the height alone.
    ContentBounds(ImGuiWindow* w, float right, float bottom = -1)
        : w_(w), work_(w->WorkRect), content_(w->ContentRegionRect) {
        w->WorkRect.Max.x = std::min(w->WorkRect.Max.x, right);
        w->ContentRegionRect.Max.x = std::min(w->ContentRegionRect.Max.x, right);
        if (bottom >= 0) {
            w->WorkRect.Max.y = std::min(w->WorkRect.Max.y, bottom);
            w->ContentRegionRect.Max.y = std::min(w->ContentRegionRect.Max.y, bottom);
        }
    }
    ~ContentBounds() {
        w_->WorkRect = work_;
        w_->ContentRegionRect = content_;
    }
    // A copy would restore the rectangles a second time, possibly after later code had changed
    // them.
    ContentBounds(const ContentBounds&) = delete;
    ContentBounds& operator=(const ContentBounds&) = delete;

private:
    ImGuiWindow* w_;
    ImRect work_, content_;
};

// Lets text be measured and drawn through a font pointer even when the kit has not loaded its own.
ImFont* font_or_default(ImFont* font) { return font ? font : ImGui::GetFont(); }

}  // namespace

// [SECTION] Card

void show_card(const std::function<void()>& content) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const bool dark = window_look().dark;
    const CardPalette& palette = dark ? kCardDark : kCardLight;

    // Each theme has its own key, so switching back and forth reuses both textures. If an upload
    // fails nothing is stored: the card shows only its outline and the next frame tries again.
    const std::string key = pair_id("form-card-gradient", dark ? "dark" : "light");
    GuiMemory& store = gui_memory();
    ImTextureID gradient = nullptr;
    if (auto* tex = store.get<std::shared_ptr<GuiTexture>>(key)) {
        gradient = (*tex)->id();
    } else {
        // One pixel per gradient stop, later stretched over the whole card.
        RgbaBitmap image(1, 3);
        for (int y = 0; y < 3; ++y) {
            const Color32 c = palette.gradient[y];
            image.set(0, y, {c.r, c.g, c.b, c.a});
        }
        if (std::shared_ptr<GuiTexture> tex = GuiTexture::upload(image)) gradient = store.put(key, tex)->id();
    }

    // The gradient goes behind the content, so it is filled in once the content is laid out.
    ImDrawList* painter = window->DrawList;
    // Channel 1 takes the content and channel 0 the gradient. Merging puts channel 0 first, so the
    // gradient ends up underneath although it is added last.
    ImDrawListSplitter layers;
    layers.Split(painter, 2);
    layers.SetCurrentChannel(painter, 1);

    const ImVec2 start = window->DC.CursorPos;
    // The minimum of 41 leaves one pixel for content between the two margins. With 400 available,
    // the content may run from 20 to 380.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 2 * kCardMarginX + 1);
    ImVec2 inner_max;
    {
        ContentBounds bounds(window, start.x + width - kCardMarginX);
        ImGui::SetCursorScreenPos(start + ImVec2(kCardMarginX, kCardMarginY));
        ImGui::BeginGroup();
        content();
        ImGui::EndGroup();
        // The group's rectangle is the extent of everything `content` laid out. If that ends 120
        // from the card's left edge, the card becomes 140 wide; empty content still gives 40, the
        // two margins.
        inner_max = ImGui::GetItemRectMax();
    }
    // The card wraps its content; use_full_width() inside makes it span the area.
    const ImVec2 end(std::max(inner_max.x, start.x + kCardMarginX) + kCardMarginX, inner_max.y + kCardMarginY);
    painter->AddRect(start, end, to_straight_u32(palette.outline), kCardRadius, 0, 1.0f);
    layers.SetCurrentChannel(painter, 0);
    if (gradient) painter->AddImageRounded(gradient, start, end, {0, 0}, {1, 1}, IM_COL32_WHITE, kCardRadius);
    layers.Merge(painter);

    // The card is submitted again as one item from its corner. Otherwise the next item would
    // follow the inner group and overlap the bottom margin.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(end - start);
}

void use_full_width() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // A group takes its width from CursorMaxPos, so raising that to the right edge widens the
    // group without drawing anything. Inside a card the edge is already narrowed by the margin:
    // with 400 available it lies at 380, and the card adds 20 to reach 400.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, window->WorkRect.Max.x);
}

void show_card_title(std::string_view text) {
    const Color32 strong = window_look().dark ? look::kStrongTextDark : look::kStrongTextLight;
    ImFont* font = kit_fonts().title;
    // The pop below tests the same pointer, which keeps the font stack balanced when there is no
    // title font.
    if (font) ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, to_straight_u32(strong));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
}

// [SECTION] Dialog footer

void show_dialog_footer(const std::function<void()>& content) {
    // Call this before the body of the dialog, since the space for the footer is taken off the
    // window's work area at the end and affects only what is laid out afterwards.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const bool dark = window_look().dark;
    // The footer's height is known once its content is laid out: use the last frame's.
    const std::string key = pair_id("dialog-footer", std::to_string(window->ID));
    GuiMemory& store = gui_memory();
    float* remembered = store.get<float>(key);
    // The first frame has no measurement and assumes a single row of widgets: a frame height of 31
    // gives 31 + 24 = 55.
    const float height = remembered ? *remembered : std::max(kFooterMinHeight, ImGui::GetFrameHeight() + 2 * kFooterMarginY);

    // InnerRect is the visible part of the window, so the footer stays at the bottom edge while
    // the body scrolls.
    const ImRect outer = window->InnerRect;
    const ImVec2 top_left(outer.Min.x, outer.Max.y - height);
    ImDrawList* painter = window->DrawList;
    painter->AddRectFilled(top_left, outer.Max, to_straight_u32(dark ? kFooterDark : kFooterLight));
    painter->AddLine(top_left, ImVec2(outer.Max.x, top_left.y), ImGui::GetColorU32(ImGuiCol_Separator));

    // The footer is laid out away from the normal flow, so the cursor state is saved here and put
    // back once its content is done.
    const ImVec2 cursor = window->DC.CursorPos, cursor_max = window->DC.CursorMaxPos;
    const ImVec2 prev_line = window->DC.PrevLineSize;
    float content_height;
    {
        ContentBounds bounds(window, outer.Max.x - kFooterMarginX);
        ImGui::SetCursorScreenPos(top_left + ImVec2(kFooterMarginX, kFooterMarginY));
        ImGui::BeginGroup();
        content();
        ImGui::EndGroup();
        content_height = ImGui::GetItemRectSize().y;
    }
    const float wanted = std::max(kFooterMinHeight, content_height + 2 * kFooterMarginY);
    // A repaint is requested only when the height changes, so a stable footer settles after one
    // extra frame instead of repainting endlessly. Content 36 high gives 36 + 24 = 60.
    if (!remembered || *remembered != wanted) {
        store.put(key, wanted);
        request_gui_repaint();
    }
    // The rest of the window lays out above the footer.
    window->DC.CursorPos = cursor;
    // Without this the footer would count as body content, and the window could grow or scroll to
    // make room for it.
    window->DC.CursorMaxPos = cursor_max;
    window->DC.PrevLineSize = prev_line;
    // Unlike ContentBounds this is not undone here; it lasts until the window's next Begin
    // computes the rectangles afresh.
    window->WorkRect.Max.y = std::min(window->WorkRect.Max.y, top_left.y);
    window->ContentRegionRect.Max.y = std::min(window->ContentRegionRect.Max.y, top_left.y);
}

// [SECTION] Pill button

Response show_pill_button(std::string_view text, bool primary, float width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // An empty Response has id 0, which callers such as begin_attached_popup() take to mean that
    // no widget was laid out.
    if (window->SkipItems) return {};
    const ImGuiStyle& style = ImGui::GetStyle();
    const PillPalette& palette = window_look().dark ? kPillDark : kPillLight;
    ImFont* font = font_or_default(kit_fonts().pill);
    const char* t = text.data();
    const char* end = t + text.size();
    // Measured at the pill's own size rather than the current font size. The AddText call below
    // must use the same font and size, or the text would be off centre.
    const ImVec2 text_size = font->CalcTextSizeA(look::kPillTextSize, FLT_MAX, 0, t, end);
    // `width` is a minimum: longer text widens the button, and 0 fits it to the text.
    const ImVec2 size(std::max(width, text_size.x + 2 * style.FramePadding.x), std::max(kPillHeight, text_size.y + 2 * style.FramePadding.y));
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, pos + size);
    Response r;
    r.id = window->GetID(t, end);
    r.min = bb.Min;
    r.max = bb.Max;
    ImGui::ItemSize(bb);
    // A clipped button still returns its id and rectangle, with `clicked` left false.
    if (!ImGui::ItemAdd(bb, r.id)) return r;
    r.clicked = ImGui::ButtonBehavior(bb, r.id, &r.hovered, &r.held);

    // Only the picture grows. Layout and hit testing keep `bb`, so neighbours do not move and the
    // hover state does not flicker at the edge.
    ImRect shown = bb;
    if (r.hovered || r.held) shown.Expand(look::kHoverExpansion);
    ImDrawList* painter = window->DrawList;
    painter->AddRectFilled(shown.Min, shown.Max, to_straight_u32(primary ? palette.primary_fill : palette.secondary_fill), kPillRadius);
    painter->AddRect(shown.Min, shown.Max, to_straight_u32(primary ? palette.primary_outline : palette.secondary_outline), kPillRadius, 0, 1.0f);
    const ImVec2 text_pos = bb.Min + (size - text_size) * 0.5f;
    painter->AddText(font, look::kPillTextSize, ImVec2(std::floor(text_pos.x), std::floor(text_pos.y)), ImGui::GetColorU32(ImGuiCol_Text), t, end);
    ImGui::RenderNavHighlight(bb, r.id);
    return r;
}

// [SECTION] Colour swatches

std::string format_color_hex(Rgba8 c) { return format_color_text({c.r, c.g, c.b}); }

Response show_color_swatch(Rgba8 colour, float width, float height) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, pos + ImVec2(width, height));
    Response r;
    // A swatch has no label to hash, so its identity comes from the automatic counter.
    r.id = next_auto_id();
    r.min = bb.Min;
    r.max = bb.Max;
    ImGui::ItemSize(bb);
    if (!ImGui::ItemAdd(bb, r.id)) return r;
    r.clicked = ImGui::ButtonBehavior(bb, r.id, &r.hovered, &r.held);

    ImDrawList* painter = window->DrawList;
    painter->AddRectFilled(bb.Min, bb.Max, IM_COL32(colour.r, colour.g, colour.b, colour.a), kSwatchRadius);
    // The outline keeps a fully transparent colour visible as a swatch.
    painter->AddRect(bb.Min, bb.Max, to_straight_u32(idle_text_color()), kSwatchRadius, 0, 1.0f);
    ImGui::RenderNavHighlight(bb, r.id);
    if (r.hovered) ImGui::SetTooltip("%s", format_color_hex(colour).c_str());
    return r;
}

namespace {

// The function-local static is built on first use, so it exists whenever the setter runs. It stays
// empty until set_color_dialog() is called.
ColorDialog& color_dialog() {
    static ColorDialog dialog;
    return dialog;
}

struct AttachedPopup {
    bool open_at_press = false;  // a click on the widget of an open popup closes it
};

}  // namespace

// Call it every frame right after the widget, with that frame's Response, because it tracks the
// press as well as the click. After true the caller must call ImGui::EndPopup(); after false it
// must not.
bool begin_attached_popup(const Response& widget, ImGuiID popup_id) {
    if (widget.id == 0) return false;
    ImGuiContext& g = *GImGui;
    const std::string state_key = pair_id("attached-popup", std::to_string(popup_id));
    GuiMemory& store = gui_memory();
    AttachedPopup* state = store.get<AttachedPopup>(state_key);
    if (!state) state = &store.put(state_key, AttachedPopup{});
    // The press outside an open popup closes it before the release reopens it: remember how
    // it was when the widget was pressed.
    if (g.ActiveId == widget.id && g.ActiveIdPreviousFrame != widget.id) state->open_at_press = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);
    if (widget.clicked && !state->open_at_press) ImGui::OpenPopupEx(popup_id, ImGuiPopupFlags_None);
    // Below the widget, or above it when the window has no room below, and inside the window.
    // An auto-sized popup is measured in a hidden frame first: its size follows from that.
    char name[20];
    // This must match the name BeginPopupEx builds from the same id, or the lookup finds nothing.
    // It takes 16 characters and a terminator, which fits in 20.
    ImFormatString(name, IM_ARRAYSIZE(name), "##Popup_%08x", popup_id);
    ImGuiWindow* shown = ImGui::FindWindowByName(name);
    // With no measured popup the size is zero, which places it directly below the widget.
    const ImVec2 size = shown && ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None) ? ImGui::CalcWindowNextAutoFitSize(shown) : ImVec2(0, 0);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float below = widget.max.y + kPopupGap, above = widget.min.y - kPopupGap - size.y;
    // On a display 600 high, a widget from 540 to 572 puts `below` at 576. A popup 200 high would
    // end at 776, so it goes to 540 - 4 - 200 = 336. One 560 high fits neither way and is shifted
    // up to 40 by the next line.
    float y = below + size.y <= display.y || above < 0 ? below : above;
    // Zero is applied last, so a popup taller than the display keeps its top edge in view.
    y = std::max(0.0f, std::min(y, display.y - size.y));
    const float x = std::max(0.0f, std::min(widget.min.x, display.x - size.x));
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
    // Its own margins, whatever the area it is attached in uses.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kPopupPadding);
    const bool open =
        ImGui::BeginPopupEx(popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    // The window takes its padding when it begins, so popping here leaves the popup's margins
    // intact and keeps the value from windows opened inside it.
    ImGui::PopStyleVar();
    if (!open) return false;
    // The popup still returns true in this frame, so the caller finishes it and calls EndPopup()
    // as usual.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
    return true;
}

void set_color_dialog(ColorDialog dialog) { color_dialog() = std::move(dialog); }

std::string color_dialog_hex_key(ImGuiID popup_id) { return pair_id("palette", std::to_string(popup_id)); }

bool show_color_swatch_button(Rgba8& colour) {
    const Response r = show_color_swatch(colour, kSwatchButtonWidth, kSwatchButtonHeight);
    if (r.id == 0) return false;
    const std::string hex = format_color_hex(colour);
    if (r.hovered) {
        ImGui::BeginTooltip();  // stacks under the swatch's own line
        ImGui::Text("Выбор цвета · %s", hex.c_str());
        ImGui::EndTooltip();
    }
    // Derived from the swatch's id, so each swatch has its own popup and its own stored hex text.
    const ImGuiID popup_id = salted_id(r.id, "palette");
    // A click stores the current colour's text before the popup begins, replacing whatever an
    // earlier session left under that key.
    if (r.clicked) gui_memory().put(color_dialog_hex_key(popup_id), hex);
    bool changed = false;
    if (begin_attached_popup(r, popup_id)) {
        // The dialog edits `colour` in place and reports through `changed`. With no dialog set the
        // popup is empty, but it must still be ended.
        if (color_dialog()) color_dialog()(popup_id, colour, changed);
        ImGui::EndPopup();
    }
    return changed;
}

// [SECTION] Link

namespace {

LinkOpener& link_opener() {
    static LinkOpener opener;
    return opener;
}

}  // namespace

void set_link_opener(LinkOpener opener) { link_opener() = std::move(opener); }

Response show_link(std::string_view text, std::string_view target) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    const char* t = text.data();
    const char* end = t + text.size();
    const ImVec2 size = ImGui::CalcTextSize(t, end, true);
    // The offset lines the link up with the text of framed widgets on the same line.
    const ImVec2 pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    const ImRect bb(pos, pos + size);
    Response r;
    r.id = window->GetID(t, end);
    r.min = bb.Min;
    r.max = bb.Max;
    ImGui::ItemSize(size, 0.0f);
    if (!ImGui::ItemAdd(bb, r.id)) return r;
    r.clicked = ImGui::ButtonBehavior(bb, r.id, &r.hovered, &r.held);
    const ImU32 col = to_straight_u32(window_look().dark ? look::kLinkDark : look::kLinkLight);
    window->DrawList->AddText(pos, col, t, end);
    if (r.hovered) {
        window->DrawList->AddLine(ImVec2(bb.Min.x, bb.Max.y - 1), ImVec2(bb.Max.x, bb.Max.y - 1), col, 1.0f);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        ImGui::SetTooltip("%.*s", int(target.size()), target.data());
    }
    ImGui::RenderNavHighlight(bb, r.id);
    // With no opener set, the click is still reported in the Response and the caller can act on
    // it.
    if (r.clicked && link_opener()) link_opener()(std::string(target));
    return r;
}

// [SECTION] Logo

namespace {

// The bitmap's size is stored with the texture, so later frames can scale the logo without asking
// the icon source again.
struct LogoTexture {
    std::shared_ptr<GuiTexture> texture;
    int width = 0, height = 0;
};

AppIconSource& app_icon_source() {
    static AppIconSource source;
    return source;
}

}  // namespace

// A source set while a logo is already stored has no effect on it, because the stored texture is
// used first.
void set_app_icon_source(AppIconSource source) { app_icon_source() = std::move(source); }

void paint_app_logo() {
    GuiMemory& store = gui_memory();
    LogoTexture* logo = store.get<LogoTexture>("application-logo");
    if (!logo) {
        std::optional<RgbaBitmap> image = app_icon_source() ? app_icon_source()() : std::nullopt;
        std::shared_ptr<GuiTexture> texture = image && !image->empty() ? GuiTexture::upload(*image) : nullptr;
        if (!texture) {
            // An empty place of the logo's size, so what follows stays where it belongs; the
            // next frame tries again.
            ImGui::Dummy(ImVec2(kLogoSide, kLogoSide));
            return;
        }
        logo = &store.put("application-logo", LogoTexture{std::move(texture), image->width, image->height});
    }
    const float scale = kLogoSide / float(std::max(logo->width, logo->height));
    ImGui::Image(logo->texture->id(), ImVec2(logo->width * scale, logo->height * scale));
}

}  // namespace zelmot
