/*
 * Tests the list of recent colours as a plain function, then the colour dialog as a user meets it:
 * a swatch button is drawn in a headless window, a click opens its popup, and further clicks,
 * drags or text act on it. The popup's parts are found by fill colour, while its text and the
 * recent list are read straight from gui_memory(). The edited colour and the changed flag live in
 * the fixture, so a test can see that they stay untouched until the choice is confirmed. The
 * dialog has to be installed before the first frame, which the fixture's constructor does.
 */
#include "forms/color_dialog_gui.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "chrome/look_kit.h"
#include "support/form_probes.h"
#include "forms/form_style_gui.h"
#include "host/gui_memory.h"
#include "base/platform.h"

namespace zelmot {
namespace {

using test::HeadlessTextures;
using test::HeadlessWindow;
using test::centre;

// Takes int so that loop counters can be passed without casts; values have to fit in 0 to 255, and
// the colour is always opaque.
Rgba8 rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }
// Compares exactly, with no tolerance, because it is used to show that a control has not moved at
// all.
bool same(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }

TEST(RecentColors, MoveToTheFrontWithoutRepeatsAndKeepTwelve) {
    std::vector<Rgba8> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(rgb(i, 0, 0));
    struct Case {
        const char* what;
        std::vector<Rgba8> before;
        Rgba8 chosen;
        std::vector<Rgba8> after;
    };
    // The new colour 99 followed by 0 to 10: the list stays at twelve, and 11, the last one, drops
    // out.
    std::vector<Rgba8> pushed{rgb(99, 0, 0)};
    pushed.insert(pushed.end(), twelve.begin(), twelve.end() - 1);
    // 5 comes first, then 0 to 4 and 6 to 11. The list was full, but a colour that is already in
    // it pushes nothing out.
    std::vector<Rgba8> moved{rgb(5, 0, 0)};
    for (int i = 0; i < 12; ++i) {
        if (i != 5) moved.push_back(rgb(i, 0, 0));
    }
    const Case cases[] = {
        {"first choice", {}, rgb(1, 2, 3), {rgb(1, 2, 3)}},
        {"a new colour goes first", {rgb(1, 2, 3)}, rgb(0, 255, 0), {rgb(0, 255, 0), rgb(1, 2, 3)}},
        {"the front again stays alone", {rgb(1, 2, 3), rgb(4, 5, 6)}, rgb(1, 2, 3), {rgb(1, 2, 3), rgb(4, 5, 6)}},
        {"a listed colour moves to the front", twelve, rgb(5, 0, 0), moved},
        {"a thirteenth pushes the oldest out", twelve, rgb(99, 0, 0), pushed},
    };
    for (const Case& c : cases) EXPECT_EQ(remember_recent_color(c.before, c.chosen), c.after) << c.what;
}

// A swatch button at (20, 20) whose popup holds the dialog.
class ColorDialog : public ::testing::Test {
protected:
    ColorDialog() {
        install_color_dialog();
        // The recent list is kept outside the fixture, so one left by an earlier test would
        // otherwise show up in this one.
        gui_memory().erase(kRecentColorsId);
    }
    ~ColorDialog() override { set_color_dialog(nullptr); }

    void body() {
        apply_app_style();
        ImGui::SetCursorScreenPos(swatch_at);
        // Collected with |= so that a change reported in one frame is still known after the frames
        // that follow it.
        changed |= show_color_swatch_button(colour);
    }
    void frame() { window.frame([this] { body(); }); }
    void click(ImVec2 at) { test::click_at(window, [this] { body(); }, at); }
    // The offset lands inside the swatch, measured from its top left corner, wherever swatch_at
    // has put it.
    void open() { click(swatch_at + ImVec2(17, 16)); }

    // The popup opened last, or null when none is open. ImGui fills in Window only once the popup
    // has been drawn, so null can also mean that it was opened but has not had a frame yet.
    ImGuiWindow* popup() {
        ImGuiContext& g = *window.context();
        return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
    }
    // Points at the dialog's own text, stored under a key made from the popup's id. Tests read it
    // and also write through it in place of sending key presses. It is null while no popup is
    // open.
    std::string* typed() {
        ImGuiWindow* p = popup();
        return p ? gui_memory().get<std::string>(color_dialog_hex_key(window.context()->OpenPopupStack.back().PopupId)) : nullptr;
    }
    // After the text was typed: one frame to show it.
    void type(const std::string& text) {
        // A failed ASSERT leaves only this function, not the test that called it, but it does
        // prevent writing through a null pointer.
        ASSERT_NE(typed(), nullptr);
        *typed() = text;
        frame();
    }
    std::vector<ImRect> shapes(ImU32 fill) { return popup() ? test::filled_shapes(popup()->DrawList, fill) : std::vector<ImRect>{}; }
    // Empty when no pill in the primary colour is drawn. That is how the tests see that the typed
    // text cannot be chosen.
    std::optional<ImRect> choose_button() {
        auto found = shapes(choose_fill);
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    ImRect cancel_button() {
        auto found = shapes(cancel_fill);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? ImRect() : found.front();
    }
    const std::vector<Rgba8>* recent() { return gui_memory().get<std::vector<Rgba8>>(kRecentColorsId); }

    // Has to come before the fills and the window, which are initialised from it.
    HeadlessTextures textures;
    ImU32 choose_fill = test::fill_of(textures, true, [] { show_pill_button("x", true, 50); });
    ImU32 cancel_fill = test::fill_of(textures, true, [] { show_pill_button("x", false, 50); });
    HeadlessWindow window{textures, 420, 560, true};
    // Three different channels, written #123456 in the dialog, so a swapped or changed channel is
    // easy to see.
    Rgba8 colour = rgb(0x12, 0x34, 0x56);
    bool changed = false;
    ImVec2 swatch_at{20, 20};
};

TEST_F(ColorDialog, TypedLowerCaseGreenIsChosenAndLeadsTheRecentList) {
    open();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(*typed(), "#123456") << "the popup starts from the edited colour";
    type("#00ff00");
    const std::optional<ImRect> choose = choose_button();
    ASSERT_TRUE(choose);
    EXPECT_FLOAT_EQ(choose->GetWidth(), 110);
    EXPECT_FLOAT_EQ(cancel_button().GetWidth(), 100);
    click(centre(*choose));
    EXPECT_TRUE(changed);
    EXPECT_EQ(colour, rgb(0, 255, 0));
    ASSERT_NE(recent(), nullptr);
    EXPECT_EQ(recent()->front(), rgb(0, 255, 0));
    EXPECT_EQ(popup(), nullptr) << "the popup closes";
}

TEST_F(ColorDialog, OnlySevenByteColourTextsCanBeChosen) {
    open();
    // The refused texts miss by one thing at a time: no leading #, one digit too few, one too
    // many, or letters that are not hexadecimal. The popup stays open from row to row, so the
    // button also has to come back or vanish as the text changes.
    const struct {
        const char* text;
        bool offered;
    } cases[] = {{"#00FF00", true}, {"00FF00", false}, {"red", false}, {"#00FF0", false}, {"#00FF001", false}, {"#GG0000", false}, {"", false}};
    for (const auto& c : cases) {
        type(c.text);
        EXPECT_EQ(choose_button().has_value(), c.offered) << c.text;
        // The "Новый цвет" swatch shows the typed colour, else the edited one.
        const ImU32 shown = c.offered ? IM_COL32(0, 255, 0, 255) : IM_COL32(0x12, 0x34, 0x56, 255);
        EXPECT_FALSE(shapes(shown).empty()) << c.text;
    }
    EXPECT_FALSE(changed);
    EXPECT_EQ(colour, rgb(0x12, 0x34, 0x56));
}

TEST_F(ColorDialog, ConfirmingTheSameColourChangesNothingButIsRemembered) {
    // The edited colour starts second in the list, so its move to the front can be seen.
    gui_memory().put(kRecentColorsId, std::vector<Rgba8>{rgb(1, 1, 1), rgb(0x12, 0x34, 0x56)});
    open();
    ASSERT_TRUE(choose_button());
    click(centre(*choose_button()));
    // The flag reports a different colour, not a press of the button, while the recent list below
    // records the press.
    EXPECT_FALSE(changed);
    EXPECT_EQ(colour, rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(*recent(), (std::vector<Rgba8>{rgb(0x12, 0x34, 0x56), rgb(1, 1, 1)}));
}

TEST_F(ColorDialog, PaletteThenCancelKeepsTheColourAndReopeningStartsAgain) {
    open();
    const std::vector<ImRect> violet = shapes(IM_COL32(0x66, 0x33, 0xFF, 255));
    // Just the palette cell so far. After the click the preview takes the same colour, which makes
    // the two counted below.
    ASSERT_EQ(violet.size(), 1u);
    EXPECT_NEAR(violet[0].GetWidth(), 32, 0.01);
    EXPECT_NEAR(violet[0].GetHeight(), 24, 0.01);
    click(centre(violet[0]));
    EXPECT_EQ(*typed(), "#6633FF");
    EXPECT_EQ(shapes(IM_COL32(0x66, 0x33, 0xFF, 255)).size(), 2u) << "the new colour is shown beside the old";
    click(centre(cancel_button()));
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(colour, rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(recent(), nullptr) << "nothing was chosen yet";
    open();
    // The text comes from the edited colour again, not from the #6633FF that was cancelled.
    EXPECT_EQ(*typed(), "#123456");
}

TEST_F(ColorDialog, RecentColoursShowAsARowAndTheOldSwatchResets) {
    gui_memory().put(kRecentColorsId, std::vector<Rgba8>{rgb(7, 8, 9), rgb(10, 11, 12)});
    open();
    const std::vector<ImRect> first = shapes(IM_COL32(7, 8, 9, 255));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first[0].GetWidth(), 26, 0.01);
    EXPECT_NEAR(first[0].GetHeight(), 22, 0.01);
    click(centre(first[0]));
    // Channels are padded to two digits: 7, 8 and 9 become 07, 08 and 09.
    EXPECT_EQ(*typed(), "#070809");
    // The "Было" swatch, 40 × 25, takes the text back to the edited colour.
    const std::vector<ImRect> old = shapes(IM_COL32(0x12, 0x34, 0x56, 255));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_NEAR(old[0].GetWidth(), 40, 0.01);
    EXPECT_NEAR(old[0].GetHeight(), 25, 0.01);
    click(centre(old[0]));
    EXPECT_EQ(*typed(), "#123456");
}

TEST_F(ColorDialog, DraggingRedUpdatesTheTextAndMovesNothingElse) {
    open();
    frame();
    const ImU32 field = to_straight_u32(kFieldsDark.frame);
    std::vector<ImRect> frames = shapes(field);
    ASSERT_EQ(frames.size(), 4u) << "three sliders and the text box";
    const ImRect choose_before = *choose_button(), cancel_before = cancel_button();
    // Shapes come in drawing order, so the first is the red slider and the remaining three are
    // green, blue and the text box.
    const ImRect red = frames[0];
    const float y = red.GetCenter().y;
    // The pointer arrives with the button up, so that the next frame counts as a press on the
    // slider and not as a button already held elsewhere.
    window.frame([this] { this->body(); }, {{red.Min.x + 4, y}, false});
    // Starts just inside the left edge and runs beyond the right one in steps of 24. The last step
    // lies past Max.x - 4, so the slider ends at its maximum, and the steps outside show that it
    // does not go over FF.
    for (float x = red.Min.x + 4; x <= red.Max.x + 20; x += 24) {
        window.frame([this] { this->body(); }, {{x, y}, true});
        ASSERT_NE(typed(), nullptr);
        const std::string now = *typed();
        // Skips the # and the two red digits, leaving the four digits of green and blue.
        EXPECT_EQ(now.substr(3), "3456") << "green and blue stay";
        const std::vector<ImRect> now_frames = shapes(field);
        // The held slider takes the active colour; the other two and the text box stay put.
        ASSERT_EQ(now_frames.size(), 3u);
        // The red slider is missing from the new list, so entry i is compared with entry i + 1 of
        // the old one.
        for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(same(now_frames[i].Min, frames[i + 1].Min)) << i;
        EXPECT_TRUE(same(choose_button()->Min, choose_before.Min));
        EXPECT_TRUE(same(cancel_button().Min, cancel_before.Min));
    }
    window.frame([this] { this->body(); }, {{red.Max.x + 20, y}, false});
    EXPECT_EQ(*typed(), "#FF3456");
    EXPECT_EQ(colour, rgb(0x12, 0x34, 0x56)) << "nothing reaches the colour before «Выбрать»";
}

TEST_F(ColorDialog, ThePopupStaysInsideTheWindowWhereverTheSwatchIs) {
    const struct {
        ImVec2 swatch;
        // Where true, the popup must also open under the swatch. Where false, only the window's
        // bounds are checked, and the popup may lie anywhere inside them.
        bool below;
    } cases[] = {{{20, 20}, true}, {{20, 500}, false}, {{380, 20}, true}, {{20, 200}, false}};
    for (const auto& c : cases) {
        swatch_at = c.swatch;
        open();
        frame();
        ImGuiWindow* p = popup();
        ASSERT_NE(p, nullptr);
        const ImRect shown = p->Rect();
        EXPECT_GE(shown.Min.x, 0);
        EXPECT_GE(shown.Min.y, 0);
        EXPECT_LE(shown.Max.x, 420);
        EXPECT_LE(shown.Max.y, 560);
        // For a swatch at y = 20 the popup has to start below 52.
        if (c.below) { EXPECT_GT(shown.Min.y, c.swatch.y + 32) << c.swatch.y; }
        ASSERT_TRUE(choose_button());
        // Also closes the popup, so that the next row's open() starts without one. The confirmed
        // colour enters the recent list, so later rows open a dialog that has a recent colour to
        // show.
        click(centre(*choose_button()));
        EXPECT_EQ(popup(), nullptr) << "«Выбрать» can be reached";
    }
}

TEST_F(ColorDialog, PicturesOfTheLooks) {
    const auto dir = env_path("ZELMOT_SHOTS");
    if (!dir) GTEST_SKIP() << "set ZELMOT_SHOTS to a folder to write the pictures";
    // Seeded so that the pictures include the row of recent colours.
    gui_memory().put(kRecentColorsId, std::vector<Rgba8>{rgb(255, 0, 0), rgb(0, 136, 255), rgb(255, 235, 59)});
    for (bool dark : {false, true}) {
        window.set_dark(dark);
        open();
        type("#3A8FD9");
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_TRUE(test::write_png_file((*dir / fmt::format("color-dialog-{}.png", dark ? "dark" : "light")).string(), window.render()));
        // With the popup shut, open() for the second theme starts a new one from the edited
        // colour.
        click({400, 540});  // outside: closes
    }
}

}  // namespace
}  // namespace zelmot
