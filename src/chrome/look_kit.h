// The program's look on top of Dear ImGui: the application style and glass background, glass
// panels, the press animation, the program's own buttons, icons as toolkit images, cards,
// the dialog footer, pill buttons, colour swatches and the logo. Every function draws into
// the current ImGui window of the current context, in points, and reads that window's
// light or dark choice from window_look().
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/font_atlas.h"
#include "host/gui_store.h"
#include "chrome/look_colors.h"
#include "icons/icon_crop.h"
#include "icons/icon_set.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

// [SECTION] Widget response

struct Response {
    ImGuiID id = 0;
    ImVec2 min, max;        // the widget's rectangle
    bool clicked = false;   // released over the widget this frame
    bool hovered = false;
    bool held = false;      // the pointer button is down on the widget
    bool focused = false;   // holds keyboard focus
};

// [SECTION] Application style

void apply_app_style();
void paint_glass_background(ImDrawList* painter, ImVec2 min, ImVec2 max, Color32 fill);
ImTextureID glass_reflection_texture();
void show_checkbox_row(bool& value, std::string_view label);
// The text fields' resize callback for a std::string passed as their user data: the string
// grows as the user types.
int resize_string_buffer(ImGuiInputTextCallbackData* data);

// The palette's text colour as set by apply_app_style.
Color32 app_text_color();
Color32 idle_text_color();

// [SECTION] Press animation

// 0..1: moves towards 1 while the widget is held and back to 0 after, over 0.085 s.
float animate_press(const Response& response);

// [SECTION] Glass panels

// One shape of a glass panel: a rounded rectangle, filled with a colour or a texture
// (multiplied by `color`), or only outlined inside its rectangle.
struct PanelShape {
    ImVec2 min, max;
    float radius = 0;
    Color32 color;
    ImTextureID texture = nullptr;  // null: plain fill
    ImVec2 uv0{0, 0}, uv1{1, 1};
    float stroke = 0;               // > 0: outline of this width, no fill
};
using GlassPanel = std::vector<PanelShape>;

GlassPanel paint_glass_panel(ImVec2 min, ImVec2 max, int radius, Color32 tint, Color32 edge);
void add_shapes(ImDrawList* painter, const GlassPanel& panel);

struct GlassBackdrop {
    std::shared_ptr<GuiTexture> texture;
    ImVec2 size;  // points covered by the texture, from the window's top-left corner
};
inline constexpr std::string_view kGlassBackdropId = "editor-glass-backdrop";
std::optional<GlassBackdrop> find_glass_backdrop();
void store_glass_backdrop(std::string_view id, std::shared_ptr<GuiTexture> texture, ImVec2 size);
void forget_glass_backdrop();

// [SECTION] Icons as toolkit images

struct IconImage {
    ImTextureID texture = nullptr;
    UvRect uv;
    Color32 tint;
    ImVec2 size{20, 20};

    void paint(ImDrawList* painter, ImVec2 min, ImVec2 max) const;
    void add() const;  // as an item of the current window
};
IconImage show_toolbar_icon(const IconAsset& icon, Color32 tint);

// [SECTION] Buttons

struct LabeledButton {
    IconImage image;
    std::string label;
};
LabeledButton show_labeled_button(const IconAsset& icon, std::string_view label);
Response show_icon_button(const LabeledButton& button);

struct ToolbarButton {
    IconImage image;
    Color32 tint;
    bool active = false;
};
Response show_toolbar_button(const ToolbarButton& button);

struct IconTextButton {
    IconImage image;
    std::string text;
    ImVec2 min_size{0, 32};
    bool selected = false;  // drawn in the toolkit's selected-item colour

    Response add() const;
};
IconTextButton show_icon_text_button(const IconAsset& icon, std::string_view text);

// [SECTION] Popups

// A menu-style popup attached to the widget just shown, below it: a click on the widget opens
// or closes it, a click outside it or Escape closes it, clicks inside it do not. True while it
// is open: the caller draws the content and ends it with ImGui::EndPopup().
bool begin_attached_popup(const Response& widget, ImGuiID popup_id);

// [SECTION] Cards, footer, pills, swatches, logo

// A card wraps its content; content that calls use_full_width() makes it span the area.
void show_card(const std::function<void()>& content);
void use_full_width();
void show_card_title(std::string_view text);
void show_dialog_footer(const std::function<void()>& content);
Response show_pill_button(std::string_view text, bool primary, float width);
Response show_color_swatch(Rgba8 colour, float width, float height);
std::string format_color_hex(Rgba8 colour);
bool show_color_swatch_button(Rgba8& colour);
void paint_app_logo();

// A text link: underlined while hovered, a click hands `target` to the link opener.
Response show_link(std::string_view text, std::string_view target);

// Opens a link target with the system's default handler (installed by the window host).
using LinkOpener = std::function<void(const std::string&)>;
void set_link_opener(LinkOpener opener);

// The colour dialog shown in a swatch button's popup: (popup id, colour, changed flag).
using ColorDialog = std::function<void(ImGuiID, Rgba8&, bool&)>;
void set_color_dialog(ColorDialog dialog);
// Where a swatch button leaves the hexadecimal text its dialog starts from.
std::string color_dialog_hex_key(ImGuiID popup_id);
// Where the logo's pixels come from: the program installs its embedded icon's decoder. Until
// a source gives an image the logo leaves its place empty and is asked again next frame.
using AppIconSource = std::function<std::optional<RgbaBitmap>()>;
void set_app_icon_source(AppIconSource source);

}  // namespace zelmot
