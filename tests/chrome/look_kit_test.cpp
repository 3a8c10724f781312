/*
 * Drives the widgets through headless windows: a body function builds the interface for one frame
 * with a given mouse state, and render() turns that frame into a bitmap to probe. Clicks are a
 * frame with the button down followed by one with it up. The windows of a test share the fixture's
 * textures, whose creation count shows what is cached. The clock, icon source, dialog and link
 * opener are replaced through setters. Helpers called outside a frame need the window's ImGui
 * context made current first.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "chrome/look_kit.h"
#include "support/headless_gui.h"

namespace zelmot {
namespace {

using test::FrameInput;
using test::HeadlessTextures;
using test::HeadlessWindow;

Rgba8 rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

::testing::AssertionResult near(Rgba8 got, Rgba8 want, int tolerance = 1) {
    auto d = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)); };
    // Alpha is not compared. The default tolerance of 1 allows for rounding in the blend.
    if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want " << int(want.r)
                                         << "," << int(want.g) << "," << int(want.b);
}

// What the glass background gives at a pixel: the fill under the stretched grey texture.
Rgba8 glass_at(Rgba8 fill, float grey, float alpha) {
    // A linear blend rounded to the nearest integer. A fill of 23 under grey 255 at alpha 32/255
    // gives 20.1 + 32 = 52.1, so 52.
    auto mix = [&](uint8_t c) { return uint8_t(std::floor(c * (1 - alpha) + grey * alpha + 0.5f)); };
    return {mix(fill.r), mix(fill.g), mix(fill.b), 255};
}

class LookKit : public ::testing::Test {
protected:
    HeadlessTextures textures;
};

// [SECTION] Application style

TEST_F(LookKit, GlassBackgroundAndTextFollowTheWindowsPalette) {
    struct Case {
        bool dark;
        Rgba8 fill, text;
        float alpha;
    } cases[] = {
        {true, rgb(23, 31, 44), rgb(238, 243, 250), 32 / 255.0f},
        {false, rgb(230, 238, 249), rgb(32, 45, 63), 40 / 255.0f},
    };
    for (const Case& c : cases) {
        HeadlessWindow window(textures, 300, 600, c.dark);
        Color32 text;
        window.frame([&] {
            apply_app_style();
            text = app_text_color();
        });
        RgbaBitmap shot = window.render();
        EXPECT_EQ(text, Color32::rgb(c.text.r, c.text.g, c.text.b));
        // Middle column of the reflection: row 0 is 255 at the top, row 4 is 150 at 9/12 height.
        EXPECT_TRUE(near(shot.at(150, 0), glass_at(c.fill, 255, c.alpha), 2)) << c.dark;
        EXPECT_TRUE(near(shot.at(150, 450), glass_at(c.fill, 150, c.alpha), 2)) << c.dark;
    }
}

TEST_F(LookKit, StyleIsSetPerWindowAndFollowsTheChoiceNextFrame) {
    // Two windows alive at once, and just the first calls apply_app_style. The editor window has
    // to keep ImGui's default spacing, which would fail if the style leaked between contexts.
    HeadlessWindow styled(textures, 200, 200, true), editor(textures, 200, 200, true, 1.0f, "screenshot-editor");
    ImVec2 styled_spacing, editor_spacing;
    styled.frame([&] {
        apply_app_style();
        styled_spacing = ImGui::GetStyle().ItemSpacing;
    });
    editor.frame([&] { editor_spacing = ImGui::GetStyle().ItemSpacing; });
    EXPECT_EQ(styled_spacing.x, 8);
    EXPECT_EQ(styled_spacing.y, 9);
    EXPECT_EQ(editor_spacing.y, ImGuiStyle().ItemSpacing.y);
    EXPECT_EQ(textures.created_count(), 3u);  // two font atlases and one reflection texture

    // The palette change takes effect in the next frame. The same reflection texture serves both
    // palettes, because the fill and the alpha differ and not the texture.
    styled.set_dark(false);
    styled.frame([&] { apply_app_style(); });
    RgbaBitmap shot = styled.render();
    EXPECT_TRUE(near(shot.at(100, 0), glass_at(rgb(230, 238, 249), 255, 40 / 255.0f), 2));
    EXPECT_EQ(textures.created_count(), 3u);  // the reflection texture is not rebuilt
}

TEST_F(LookKit, CheckboxRowShowsItsStateAndFlipsOnClick) {
    struct Case {
        bool dark, value;
        Rgba8 fill;
    } cases[] = {
        {true, false, rgb(25, 36, 51)},
        {false, false, rgb(246, 250, 255)},
        {true, true, rgb(39, 118, 184)},
        {false, true, rgb(39, 118, 184)},
    };
    for (const Case& c : cases) {
        HeadlessWindow window(textures, 300, 80, c.dark);
        bool value = c.value;
        ImVec2 box;
        auto body = [&] {
            apply_app_style();
            box = ImGui::GetCursorScreenPos();
            show_checkbox_row(value, "Запускать при входе в систему");
        };
        window.frame(body);
        RgbaBitmap shot = window.render();
        // Box of 19 points centred on a row of 31: the fill at its upper left, inside the outline.
        EXPECT_TRUE(near(shot.at(int(box.x) + 3, int(box.y) + 6 + 4), c.fill)) << c.dark << c.value;
        // The 6 is the box's offset in its row: (31 - 19) / 2.
        Rgba8 mark = shot.at(int(box.x) + 8, int(box.y) + 6 + 13);  // on the check mark's stroke
        // A checked box is probed on an antialiased stroke, where white mixes with the fill, hence
        // the tolerance of 60. An unchecked box has to show its plain fill there.
        EXPECT_TRUE(near(mark, c.value ? rgb(255, 255, 255) : c.fill, c.value ? 60 : 1)) << c.dark << c.value;

        // Aims right of the 19-point box and at the middle of the 31-point row, so the label has
        // to react as well as the box.
        const ImVec2 label(box.x + 60, box.y + 15);
        window.frame(body, {label, true});
        window.frame(body, {label, false});
        EXPECT_EQ(value, !c.value) << "a click on the label flips the value";
    }
}

// [SECTION] Press animation

TEST_F(LookKit, PressAnimationMovesLinearlyOverItsDuration) {
    HeadlessWindow window(textures, 100, 100);
    ImGui::SetCurrentContext(window.context());
    double now = 10.0;
    // The lambda reads now by reference, so each step sets the time by assigning to it.
    set_gui_clock([&] { return now; });
    Response held;
    held.id = 42;
    held.held = true;
    Response released;
    released.id = 42;
    struct Step {
        double at;
        bool down;
        float value;
    } steps[] = {
        // A motion starts at the frame that sees the change and moves with the frames after it.
        {10.0, false, 0.0f},  {10.0, true, 0.0f},    {10.04, true, 0.4706f}, {10.085, true, 1.0f},
        {10.5, true, 1.0f},   {10.54, false, 1.0f},  {10.58, false, 0.5294f}, {10.7, false, 0.0f},
        {10.71, true, 0.0f},  {10.72, true, 0.1176f}, {10.73, false, 0.0f},
    };
    for (const Step& s : steps) {
        now = s.at;
        // Drops any request left from earlier, so the check below sees just what this step asked
        // for.
        take_gui_repaint_request();
        float v = animate_press(s.down ? held : released);
        EXPECT_NEAR(v, s.value, 1e-3) << s.at;
        // A repaint is due until the value reaches its target. That includes the first frame of a
        // motion, where the value has not changed yet; without it the loop would sleep and the
        // motion would stall.
        EXPECT_EQ(take_gui_repaint_request(), v != (s.down ? 1.0f : 0.0f)) << "repaints while moving, at " << s.at;
    }
    Response other;
    other.id = 43;
    EXPECT_EQ(animate_press(other), 0.0f) << "each widget has its own value";
}

// The loop sleeps while nothing moves: the first frame after a quiet second must not count
// that second as pressing time, neither for the press nor for the release.
TEST_F(LookKit, PressAfterAnIdleSecondMovesOverTheFollowingFrames) {
    HeadlessWindow window(textures, 300, 100);
    const ImVec2 over(150, 23);
    float press = -1;
    auto body = [&] {
        const Response r = show_icon_button(show_labeled_button(icon_asset("icon-action-screenshot"), "Скриншот области"));
        ImGui::SetCurrentContext(window.context());
        // Reads the stored animation value under the key derived from the button's id, so the test
        // sees the number itself and not its effect on pixels.
        press = press_state(salted_id(r.id, "press")).value;
    };
    constexpr double kFrame = 1.0 / 60;
    window.frame(body, {over, false}, kFrame);
    window.frame(body, {over, false}, kFrame);
    // The clock jumps while no frame runs. If the jump counted as motion time, the first pressed
    // frame would show 1 instead of 0.
    window.advance_clock(1.0);
    struct Step {
        // Each frame adds (1/60) / 0.085 = 0.1961. Five steps reach 0.9804, and the sixth is
        // clamped to 1.
        bool down;
        float value;
    } steps[] = {
        {true, 0.0f}, {true, 0.1961f}, {true, 0.3922f}, {true, 0.5882f}, {true, 0.7843f}, {true, 0.9804f}, {true, 1.0f},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        window.frame(body, {over, steps[i].down}, kFrame);
        EXPECT_NEAR(press, steps[i].value, 1e-3) << "press frame " << i;
    }
    window.advance_clock(1.0);
    const float release[] = {1.0f, 0.8039f, 0.6078f};
    for (size_t i = 0; i < std::size(release); ++i) {
        window.frame(body, {over, false}, kFrame);
        EXPECT_NEAR(press, release[i], 1e-3) << "release frame " << i;
    }
}

// [SECTION] Glass panels

struct PanelCase {
    // One panel and its expected geometry. With a single shape there is no inside, so the three
    // fields after the count are not checked.
    const char* name;
    ImVec2 min, max;
    int radius;
    float scale;
    size_t shapes;
    ImVec2 snapped_min;  // of the inner shapes
    float inset;
    float inner_radius;
};

TEST_F(LookKit, GlassPanelShapes) {
    // Insets are whole physical pixels and edges snap to them. At 125%, 10 is 12.5 pixels, rounded
    // to 13 and so 10.4 points; two pixels of inset add 1.6. The inner radius drops its fraction:
    // 10 - 1.6 = 8.4 gives 8, and 8 - 1.33 = 6.67 gives 6. In the last case the width of 4 is used
    // up by two insets of 2, leaving the outer shape alone.
    const PanelCase cases[] = {
        {"radius 10 at 100%", {10, 10}, {110, 56}, 10, 1.0f, 3, {12, 12}, 2, 8},
        {"radius 10 at 125%", {10, 10}, {110, 56}, 10, 1.25f, 3, {10.4f + 1.6f, 10.4f + 1.6f}, 1.6f, 8},
        {"radius 10 at 200%", {10, 10}, {110, 56}, 10, 2.0f, 3, {11, 11}, 1, 9},
        {"radius 2 insets one pixel", {10, 10}, {50, 50}, 2, 1.0f, 3, {11, 11}, 1, 1},
        {"radius 0", {10, 10}, {50, 50}, 0, 1.0f, 3, {11, 11}, 1, 0},
        {"radius 3 insets two", {10, 10}, {50, 50}, 3, 1.0f, 3, {12, 12}, 2, 1},
        {"snapped at 150%", {10.2f, 10.2f}, {50, 50}, 8, 1.5f, 3, {10.0f + 2 / 1.5f, 10.0f + 2 / 1.5f}, 2 / 1.5f, 6},
        {"too small for an inside", {10, 10}, {14, 30}, 8, 1.0f, 1, {}, 0, 0},
    };
    const Color32 tint = Color32::rgb(38, 52, 69), edge = Color32::rgb(128, 149, 172);
    for (const PanelCase& c : cases) {
        HeadlessWindow window(textures, 200, 200, true, c.scale);
        ImGui::SetCurrentContext(window.context());
        GlassPanel panel = paint_glass_panel(c.min, c.max, c.radius, tint, edge);
        ASSERT_EQ(panel.size(), c.shapes) << c.name;
        const float p = c.scale;
        auto snap = [p](float v) { return std::round(v * p) / p; };
        const PanelShape& outer = panel[0];
        // The outer shape reaches one physical pixel beyond the snapped rectangle, so its width in
        // points shrinks as the scale grows.
        EXPECT_FLOAT_EQ(outer.min.x, snap(c.min.x) - 1 / p) << c.name;
        EXPECT_FLOAT_EQ(outer.radius, float(c.radius)) << c.name;
        EXPECT_EQ(outer.color, Color32::rgb(32, 45, 60)) << c.name;
        if (c.shapes == 1) continue;
        const PanelShape& sheen = panel[1];
        EXPECT_NEAR(sheen.min.x, c.snapped_min.x, 1e-4) << c.name;
        EXPECT_NEAR(sheen.max.x, snap(c.max.x) - c.inset, 1e-4) << c.name;
        EXPECT_EQ(sheen.radius, c.inner_radius) << c.name;
        EXPECT_EQ(sheen.color, Color32::rgb(96, 101, 109)) << c.name;
        EXPECT_NE(sheen.texture, nullptr);
        const PanelShape& line = panel[2];
        EXPECT_FLOAT_EQ(line.stroke, 1 / p) << c.name;
        EXPECT_EQ(line.color, Color32::rgb(117, 136, 158)) << c.name;
    }
}

TEST_F(LookKit, BackdropShowsOnlyInTheEditorAndNeverDividesByZero) {
    std::shared_ptr<GuiTexture> blurred = GuiTexture::upload(RgbaBitmap(8, 8, {90, 120, 150, 255}));
    const Color32 tint = Color32::rgb(38, 52, 69), edge = Color32::rgb(128, 149, 172);
    struct Case {
        const char* viewport;
        ImVec2 size;
        size_t shapes;
    } cases[] = {
        {"screenshot-editor", {400, 200}, 4},
        {"main", {400, 200}, 3},
        {"screenshot-editor", {0, 200}, 3},
        {"screenshot-editor", {400, 0}, 3},
    };
    for (const Case& c : cases) {
        // Stored before the window exists, so the backdrop belongs to no single window. It is
        // replaced on each round and has to be forgotten after the loop.
        store_glass_backdrop(kGlassBackdropId, blurred, c.size);
        HeadlessWindow window(textures, 200, 200, true, 1.0f, c.viewport);
        ImGui::SetCurrentContext(window.context());
        GlassPanel panel = paint_glass_panel({100, 50}, {200, 100}, 10, tint, edge);
        ASSERT_EQ(panel.size(), c.shapes) << c.viewport << " " << c.size.x << "x" << c.size.y;
        if (c.shapes != 4) continue;
        EXPECT_EQ(panel[1].texture, blurred->id());
        // Texture coordinates are the inset position over the backdrop's size: (100 + 2) / 400
        // across, and (100 - 2) / 200 at the bottom.
        EXPECT_FLOAT_EQ(panel[1].uv0.x, 102 / 400.0f);
        EXPECT_FLOAT_EQ(panel[1].uv1.y, 98 / 200.0f);
        // All four channels are scaled: 96, 101, 109 and 255 times 0.65 round to 62, 66, 71 and
        // 166.
        EXPECT_EQ(panel[2].color, (Color32{62, 66, 71, 166})) << "sheen scaled to 65 %";
    }
    forget_glass_backdrop();
    EXPECT_FALSE(find_glass_backdrop());
}

TEST_F(LookKit, TexturesAreReleasedOnlyAfterTheFrameThatDrewThemWasPresented) {
    HeadlessWindow window(textures, 200, 120, true, 1.0f, "screenshot-editor");
    std::shared_ptr<GuiTexture> blurred = GuiTexture::upload(RgbaBitmap(8, 8, {200, 40, 40, 255}));
    // Copied before the move below, which leaves blurred empty.
    ImTextureID id = blurred->id();
    store_glass_backdrop(kGlassBackdropId, std::move(blurred), {200, 120});
    auto body = [] {
        ToolbarButton b{show_toolbar_icon(icon_asset("icon-tool-pen"), Color32::rgb(255, 255, 255)), Color32::rgb(44, 58, 76)};
        ImGui::SetCursorScreenPos({20, 20});
        show_toolbar_button(b);
    };
    window.frame(body);
    forget_glass_backdrop();  // the editor closes after building the frame
    // The built frame still refers to this texture, so it has to outlive its owner's release until
    // render() has drawn it.
    EXPECT_NE(textures.find(id), nullptr);
    RgbaBitmap shot = window.render();
    EXPECT_EQ(textures.find(id), nullptr);
    Rgba8 inside = shot.at(25, 30);  // beside the icon
    EXPECT_GT(inside.r, inside.b) << "the red backdrop shows through the sheen";
}

// [SECTION] Icons

TEST_F(LookKit, AButtonHeldForSeveralFramesStillClicksOnRelease) {
    // Toolbar buttons have made-up ids: the press must last as long as the button is held.
    HeadlessWindow window(textures, 200, 100);
    bool clicked = false;
    ImVec2 at;
    auto body = [&] {
        at = ImGui::GetCursorScreenPos() + ImVec2(19, 19);
        // The button call stands left of ||, so it runs in every frame. With the operands swapped,
        // a click already seen would skip the button.
        clicked = show_toolbar_button({}).clicked || clicked;
    };
    window.frame(body);
    window.frame(body, {at, false});
    for (int held = 0; held < 5; ++held) window.frame(body, {at, true});
    EXPECT_FALSE(clicked);
    window.frame(body, {at, false});
    EXPECT_TRUE(clicked);
}

TEST_F(LookKit, ToolbarIconSharesOneTexturePerIcon) {
    HeadlessWindow window(textures, 100, 100);
    ImGui::SetCurrentContext(window.context());
    // Counted after the window is set up, so textures made for the window itself do not enter the
    // comparison.
    const size_t before = textures.created_count();
    IconImage white = show_toolbar_icon(icon_asset("icon-tool-text"), Color32::rgb(255, 255, 255));
    IconImage dark = show_toolbar_icon(icon_asset("icon-tool-text"), Color32::rgb(30, 30, 30));
    EXPECT_EQ(white.texture, dark.texture);
    EXPECT_EQ(textures.created_count(), before + 1);
    EXPECT_EQ(white.size.x, 20);
    const RgbaBitmap* pixels = textures.find(white.texture);
    ASSERT_NE(pixels, nullptr);
    // The uploaded pixels match the asset, so the colour is not baked into the texture. That is
    // what lets the white and the dark icon share it.
    EXPECT_TRUE(std::equal(pixels->pixels.begin(), pixels->pixels.end(), icon_asset("icon-tool-text").pixels.begin()));
}

// The folder button while its dialog runs: the toolkit fades the text of a disabled item by
// the style's alpha, and the icon must fade with it rather than stay at full strength.
TEST_F(LookKit, DisabledIconTextButtonVeilsItsIconLikeItsText) {
    for (bool disabled : {false, true}) {
        HeadlessWindow window(textures, 300, 100);
        ImTextureID icon = nullptr;
        std::vector<unsigned> icon_alpha, text_alpha;
        window.frame([&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            // New geometry may be appended to the command that is already open, so the scan starts
            // at that command and skips vertices older than first_vtx.
            const int first_cmd = list->CmdBuffer.Size - 1;
            const unsigned first_vtx = unsigned(list->VtxBuffer.Size);
            ImGui::BeginDisabled(disabled);
            IconTextButton button = show_icon_text_button(icon_asset("icon-action-open"), "Выбрать папку…");
            icon = button.image.texture;
            button.add();
            ImGui::EndDisabled();
            for (int c = std::max(first_cmd, 0); c < list->CmdBuffer.Size; ++c) {
                const ImDrawCmd& cmd = list->CmdBuffer[c];
                // A command's indices run up to the next command's offset, and the last one's to
                // the end of the buffer.
                const unsigned end = c + 1 < list->CmdBuffer.Size ? list->CmdBuffer[c + 1].IdxOffset : unsigned(list->IdxBuffer.Size);
                for (unsigned i = cmd.IdxOffset; i < end; ++i) {
                    const unsigned v = cmd.VtxOffset + list->IdxBuffer[int(i)];
                    if (v < first_vtx) continue;
                    const unsigned a = list->VtxBuffer[int(v)].col >> IM_COL32_A_SHIFT;
                    if (cmd.TextureId == icon) icon_alpha.push_back(a);
                    // ImGui draws plain shapes from the font atlas too, and their antialiased
                    // edges have vertices with alpha 0. Those are dropped, and the maximum taken
                    // below stands for the solid parts.
                    if (cmd.TextureId == ImGui::GetIO().Fonts->TexID && a > 0) text_alpha.push_back(a);
                }
            }
        });
        ASSERT_FALSE(icon_alpha.empty());
        ASSERT_FALSE(text_alpha.empty());
        const unsigned text_max = *std::max_element(text_alpha.begin(), text_alpha.end());
        for (unsigned a : icon_alpha) EXPECT_NEAR(int(a), int(text_max), 1) << (disabled ? "disabled" : "enabled");
        if (disabled) {
            // Makes sure the disabled case really faded; otherwise equal alphas would prove
            // nothing. ImGui's default factor of 0.6 turns 255 into 153.
            EXPECT_LT(text_max, 200u) << "the toolkit fades a disabled item's text";
        }
    }
}

// [SECTION] Cards, pills, swatches, logo

TEST_F(LookKit, PillButtonSizes) {
    // The width passed in is a minimum: short texts get exactly 110, a longer one widens the
    // button, and 0 leaves the width to the text. The height stays 36.
    struct Case {
        const char* text;
        float width;
        bool exact;
    } cases[] = {
        {"OK", 110, true},
        {"Сохранить", 110, true},
        {"Проверить обновления сейчас же", 110, false},
        {"Закрыть", 0, false},
    };
    HeadlessWindow window(textures, 600, 100);
    for (const Case& c : cases) {
        Response r;
        window.frame([&] {
            apply_app_style();
            r = show_pill_button(c.text, true, c.width);
        });
        const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
        EXPECT_EQ(h, 36) << c.text;
        if (c.exact) {
            EXPECT_EQ(w, c.width) << c.text;
        } else {
            EXPECT_GT(w, c.width) << c.text;
        }
    }
}

TEST_F(LookKit, FormatColorHex) {
    struct Case {
        Rgba8 colour;
        const char* text;
    } cases[] = {
        {{255, 235, 59, 255}, "#FFEB3B"}, {{0, 0, 0, 0}, "#000000"}, {{1, 171, 205, 0}, "#01ABCD"}, {{255, 255, 255, 128}, "#FFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_color_hex(c.colour), c.text);
}

TEST_F(LookKit, CardGradientPerPaletteCoversContentThatGrows) {
    HeadlessWindow window(textures, 300, 400, true);
    int lines = 2;
    ImVec2 top, bottom;
    auto body = [&] {
        apply_app_style();
        top = ImGui::GetCursorScreenPos();
        show_card([&] {
            use_full_width();
            for (int i = 0; i < lines; ++i) ImGui::TextUnformatted("Строка");
        });
        // After show_card the last item is the whole card, so this is the card's bottom edge for
        // the current frame.
        bottom = ImGui::GetItemRectMax();
    };
    window.frame(body);
    const size_t after_first = textures.created_count();
    // The card grows from two lines to eight, and its background has to cover them in the same
    // frame, without a new texture.
    lines = 8;
    window.frame(body);
    RgbaBitmap shot = window.render();
    // Just above the card's bottom edge, inside: the bottom gradient colour.
    EXPECT_TRUE(near(shot.at(150, int(bottom.y) - 3), rgb(35, 46, 61), 3));
    EXPECT_TRUE(near(shot.at(int(top.x), int(top.y) + 40), rgb(71, 87, 107), 3)) << "outline";
    EXPECT_EQ(textures.created_count(), after_first);

    window.set_dark(false);
    window.frame(body);
    // The light palette adds one gradient texture. Switching back must add none, so both gradients
    // have to stay cached side by side.
    EXPECT_EQ(textures.created_count(), after_first + 1);
    shot = window.render();
    EXPECT_TRUE(near(shot.at(150, int(bottom.y) - 3), rgb(236, 243, 251), 3));
    window.set_dark(true);
    window.frame(body);
    EXPECT_EQ(textures.created_count(), after_first + 1) << "the dark gradient is cached";
}

TEST_F(LookKit, CardWrapsItsContentUnlessToldToSpanTheArea) {
    HeadlessWindow window(textures, 400, 300, true);
    struct Case {
        bool full;
        // A card that spans the area is 400 - 2 * 8 = 384 wide.
        float width;  // expected, 0: the text's width and both margins
    } cases[] = {{false, 0}, {true, 400 - 2 * 8}};
    for (const Case& c : cases) {
        ImVec2 card, text;
        window.frame([&] {
            apply_app_style();
            show_card([&] {
                if (c.full) use_full_width();
                ImGui::TextUnformatted("Связаться с разработчиком");
                // Read inside the card, while the text is still the last item.
                text = ImGui::GetItemRectSize();
            });
            card = ImGui::GetItemRectSize();
        });
        // The margins add 40 to the text's width and 32 to its height, left and right or top and
        // bottom taken together.
        EXPECT_FLOAT_EQ(card.x, c.width > 0 ? c.width : text.x + 40) << c.full;
        EXPECT_FLOAT_EQ(card.y, text.y + 32) << c.full;
    }
}

TEST_F(LookKit, LogoLeavesAnEmptyPlaceUntilTheIconLoads) {
    HeadlessWindow window(textures, 100, 100);
    bool available = false;
    // The first frame gets no icon and the second does, so a miss must not be remembered as final.
    set_app_icon_source([&]() -> std::optional<RgbaBitmap> {
        if (!available) return std::nullopt;
        return RgbaBitmap(48, 48, {10, 200, 10, 255});
    });
    ImVec2 size;
    auto body = [&] {
        ImVec2 before = ImGui::GetCursorScreenPos();
        paint_app_logo();
        size = ImGui::GetItemRectMax() - before;
    };
    const size_t start = textures.created_count();
    window.frame(body);
    EXPECT_EQ(textures.created_count(), start);
    EXPECT_EQ(size.x, 30) << "the place is kept";
    EXPECT_EQ(size.y, 30);
    available = true;
    window.frame(body);
    EXPECT_EQ(textures.created_count(), start + 1);
    EXPECT_EQ(size.x, 30);
    EXPECT_EQ(size.y, 30);
    RgbaBitmap shot = window.render();
    EXPECT_TRUE(near(shot.at(20, 20), rgb(10, 200, 10)));
    // The source refers to a local of this test, so it has to be removed before the test returns.
    set_app_icon_source(nullptr);
}

// The window host gives a press a frame of its own and one more after it, so a click spans
// at least two frames with the button held: widgets without a text of their own (toolbar
// buttons, swatches) must stay active through them and click on the release.
TEST_F(LookKit, ButtonsWithoutATextOfTheirOwnClickAfterAPressHeldOverFrames) {
    // The icon's texture is made in a temporary window, because show_toolbar_icon needs a current
    // context. The texture is then used by every toolbar window created below.
    const IconImage icon = [&] {
        HeadlessWindow scratch(textures, 10, 10);
        ImGui::SetCurrentContext(scratch.context());
        return show_toolbar_icon(icon_asset("icon-tool-text"), Color32::rgb(255, 255, 255));
    }();
    struct Case {
        const char* name;
        std::function<bool()> widget;
    } cases[] = {
        {"toolbar button", [&] { return show_toolbar_button({icon, Color32::rgb(38, 52, 69), false}).clicked; }},
        {"swatch", [] { return show_color_swatch({255, 235, 59, 255}, 34, 32).clicked; }},
    };
    for (const Case& c : cases) {
        for (int held : {1, 2, 5}) {
            // A fresh window for each run, so no active item or mouse state carries over from the
            // previous one.
            HeadlessWindow window(textures, 200, 100);
            int clicks = 0;
            auto body = [&] {
                ImGui::SetCursorScreenPos({20, 20});
                clicks += c.widget() ? 1 : 0;
            };
            // Inside both widgets: the swatch at (20, 20) with a size of 34 by 32 reaches (54,
            // 52).
            const ImVec2 on(36, 36);
            window.frame(body, {on, false});
            for (int i = 0; i < held; ++i) window.frame(body, {on, true});
            window.frame(body, {on, false});
            // A further idle frame after the release catches a click that is reported twice.
            window.frame(body, {on, false});
            EXPECT_EQ(clicks, 1) << c.name << ", held for " << held << " frames";
        }
    }
}

TEST_F(LookKit, SwatchButtonOpensAndClosesItsPopupAndSeedsTheHexText) {
    HeadlessWindow window(textures, 400, 300);
    Rgba8 colour{255, 235, 59, 255};
    ImGuiID popup = 0;
    int dialog_frames = 0;
    set_color_dialog([&](ImGuiID id, Rgba8& c, bool& changed) {
        popup = id;
        ++dialog_frames;
        // The colour is changed in the dialog's second frame and not its first, so the hex text
        // has been seeded from the old colour by then.
        if (dialog_frames == 2) {
            c = {1, 2, 3, 255};
            changed = true;
        }
    });
    bool changed_seen = false;
    auto body = [&] {
        ImGui::SetCursorScreenPos({20, 20});
        changed_seen |= show_color_swatch_button(colour);
    };
    const ImVec2 on({37, 36});
    window.frame(body, {on, false});
    window.frame(body, {on, true});
    window.frame(body, {on, false});  // click: opens
    window.frame(body, {on, false});
    ASSERT_NE(popup, 0u);
    // The change has to travel from the dialog through the swatch button's return value, which the
    // body gathers with |= over the frames.
    EXPECT_TRUE(changed_seen);
    EXPECT_EQ(colour, (Rgba8{1, 2, 3, 255}));
    std::string* hex = gui_memory().get<std::string>(color_dialog_hex_key(popup));
    ASSERT_NE(hex, nullptr);
    // The text still shows the colour the popup was opened with, although the colour itself is now
    // 1, 2, 3. It is seeded on opening and not rewritten in each frame.
    EXPECT_EQ(*hex, "#FFEB3B");

    const int open_frames = dialog_frames;
    // This press lands outside the popup but on the swatch that opened it. The release must not
    // count as a new click that opens the popup again.
    window.frame(body, {on, true});
    window.frame(body, {on, false});  // a second click on the swatch closes it
    window.frame(body, {on, false});
    window.frame(body, {on, false});
    // The dialog may still run in the press and release frames, but in neither of the two idle
    // frames that follow.
    EXPECT_LE(dialog_frames, open_frames + 2);
    const int closed_at = dialog_frames;
    window.frame(body, {on, false});
    EXPECT_EQ(dialog_frames, closed_at) << "the popup stays closed";
    // The dialog function refers to locals of this test, so it is removed before they go out of
    // scope.
    set_color_dialog(nullptr);
}

TEST_F(LookKit, LinkHandsItsTargetToTheOpenerOnClick) {
    HeadlessWindow window(textures, 300, 80);
    std::vector<std::string> opened;
    set_link_opener([&](const std::string& target) { opened.push_back(target); });
    Response r;
    auto body = [&] { r = show_link("Сайт разработчика", "https://example.org/"); };
    // A first frame without the mouse yields the link's rectangle, from which the click position
    // is computed.
    window.frame(body);
    const ImVec2 on((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
    window.frame(body, {on, false});
    EXPECT_TRUE(r.hovered);
    // Hovering and pressing must not open anything by themselves; the target is expected after the
    // release.
    EXPECT_TRUE(opened.empty());
    window.frame(body, {on, true});
    window.frame(body, {on, false});
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
    window.frame(body, {{250, 70}, true});
    window.frame(body, {{250, 70}, false});
    EXPECT_EQ(opened.size(), 1u) << "a click elsewhere opens nothing";
    // The opener refers to the local vector, so it must not outlive this test.
    set_link_opener(nullptr);
}

}  // namespace
}  // namespace zelmot
