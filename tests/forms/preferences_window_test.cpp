/*
 * Drives the preferences window without a screen, by clicks and keys aimed at shapes found in what
 * it drew, and checks what changes in the working copy and what is sent. The controls write
 * straight into the shared working copy, while saving, picking a folder and closing put messages
 * on a channel that the tests drain. One fixture shows the window callback alone; the other opens
 * it through the application, where a message takes effect only in the next application frame.
 * Shapes exist only after a frame has drawn them, and the measured fills must belong to the look
 * the window has at that moment.
 */
#include "forms/preferences_window_gui.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chrome/look_kit.h"
#include "support/form_probes.h"
#include "forms/color_dialog_gui.h"
#include "forms/form_style_gui.h"
#include "forms/form_window_gui.h"
#include "support/app_fakes.h"
#include "main/form_windows_gui.h"
#include "base/platform.h"

namespace zelmot {
namespace {

using test::centre;
using test::HeadlessTextures;
using test::HeadlessWindow;

// The viewport the callback is shown in: no native window and a scale of 1, so positions in the
// tests are pixels. The close request is a plain flag that a test raises for a frame.
struct PrefsFrame final : ViewportFrame {
    bool close = false;
    bool close_requested() const override { return close; }
    NativeWindow native_window() const override { return nullptr; }
    float pixels_per_point() const override { return 1.0f; }
};

// The pointer to member lets one loop flip a single field and then compare whole Settings objects.
// The label is used in failure messages only; the position in the table is what links an entry to
// its check box.
struct Toggle {
    bool Settings::*setting;
    const char* label;
};
// Top to bottom, as the window lists them.
const Toggle kToggles[] = {
    {&Settings::monochrome_icon, "Монохромная иконка в трее"},
    {&Settings::minimize_to_tray, "Сворачивать в трей при закрытии"},
    {&Settings::screenshot_two_buttons_enabled, "Скриншот по двум кнопкам мыши (ЛКМ+ПКМ)"},
    {&Settings::screenshot_all_screens, "Скриншот всех экранов"},
    {&Settings::screenshot_hotkey_enabled, "Горячая клавиша скриншота"},
    {&Settings::autostart_enabled, "Запускать при входе в систему"},
    {&Settings::start_minimized, "Запускать свёрнутым в трей"},
    {&Settings::screenshot_on_tray_click, "Скриншот по щелчку в трее"},
    {&Settings::show_cursor_in_video, "Показывать курсор на видео"},
    {&Settings::show_click_highlight, "Подсвечивать щелчки на видео"},
    {&Settings::editor_ctrl_c_copy_enabled, "Копировать скриншот по Ctrl+C"},
    {&Settings::editor_ctrl_s_save_enabled, "Сохранять скриншот по Ctrl+S"},
};

// The order must be that of the alternatives in PreferencesMessage, because sent() casts the
// variant's index straight to this type. Reordering either one alone would make the tests read one
// message as another.
enum class Sent { Save, PickFolder, Close };

// A window tall enough that nothing scrolls, showing the callback over a working copy.
class PreferencesWindow : public ::testing::Test {
protected:
    PreferencesWindow() {
        // The window gets the sending end and the test keeps the receiving end, taking the place
        // of the application.
        auto [tx, rx] = make_channel<PreferencesMessage>();
        input.messages = std::move(tx);
        messages = std::move(rx);
        input.preferences = std::make_shared<PreferencesState>();
        working() = make_default_settings();
        // An explicit dark theme keeps the window in the look for which the fills below were
        // measured; with another look the shapes would not be found.
        working().theme = "dark";
        working().screenshot_dir = "C:/Users/me/Pictures/Снимки";
        input.system_dark = true;
        // The fake stays shared with the fixture, so a test can ask it afterwards which viewports
        // were to be repainted. The default member initialisers have already run here, so repaints
        // is set.
        input.repaint = RepaintHandle(repaints);
    }

    Settings& working() { return input.preferences->working; }
    // input is read anew in each frame, so a test may change the system look or the folder flag
    // between two frames.
    std::function<void()> body() {
        return [this] { show_preferences_viewport(frame_, input); };
    }
    void frame() { window.frame(body()); }
    void click(ImVec2 at) { test::click_at(window, body(), at); }
    // Empties the channel and returns the kinds in the order they were sent, so each call reports
    // just what came since the one before. The settings of a save are added to saved, which is not
    // cleared between calls.
    std::vector<Sent> sent() {
        std::vector<Sent> tags;
        for (auto got = messages.try_recv(); got.has_value(); got = messages.try_recv()) {
            tags.push_back(Sent(got.value->index()));
            if (auto* save = std::get_if<PreferencesSave>(&*got.value)) saved.push_back(save->settings);
        }
        return tags;
    }
    // Returns what the last frame drew; after a click that moves or recolours something the result
    // has to be fetched again.
    std::vector<ImRect> shapes(ImU32 fill) { return test::filled_shapes_anywhere(window.context(), fill); }
    std::vector<ImRect> with_width(std::vector<ImRect> all, float width) {
        std::erase_if(all, [&](const ImRect& r) { return std::abs(r.GetWidth() - width) > 0.01f; });
        return all;
    }
    // The check boxes, top to bottom.
    std::vector<ImRect> checkboxes() {
        // A box has one of two fills, depending on its state, so both groups are collected and
        // then sorted by height. After that, index i belongs to entry i of kToggles whatever is
        // checked.
        std::vector<ImRect> all = shapes(checked_fill);
        for (const ImRect& r : shapes(unchecked_fill)) all.push_back(r);
        std::sort(all.begin(), all.end(), [](const ImRect& a, const ImRect& b) { return a.Min.y < b.Min.y; });
        return all;
    }
    std::vector<ImRect> pills(bool primary, float width) { return with_width(shapes(primary ? primary_fill : secondary_fill), width); }
    // The three theme buttons, left to right, and which of them is primary.
    std::vector<std::pair<ImRect, bool>> theme_buttons() {
        // Width 84 picks out the theme buttons, and the flag records under which fill each was
        // found. Once sorted by left edge, index 0 is "auto", 1 "light" and 2 "dark".
        std::vector<std::pair<ImRect, bool>> all;
        for (bool primary : {false, true}) {
            for (const ImRect& r : pills(primary, 84)) all.emplace_back(r, primary);
        }
        std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first.Min.x < b.first.Min.x; });
        return all;
    }
    // The combo boxes' frames, top to bottom: the hotkey, the language.
    std::vector<ImRect> combos() { return shapes(to_straight_u32(kFieldsDark.frame)); }
    // Clicks row `row` of the open combo box's list.
    void choose_row(int row) { test::choose_list_row(window, body(), row); }
    bool drawn() {
        ImGuiWindow* w = ImGui::FindWindowByName("##preferences");
        ImGui::SetCurrentContext(window.context());
        // ImGui keeps its record of a window that is no longer shown, so finding it by name proves
        // nothing; Active is set only when the window was begun in the current frame.
        return w && w->Active;
    }

    HeadlessTextures textures;
    // Measured from samples in the dark look. A test that turns the window light has to measure
    // again, as the pill colours differ. textures comes first because these initialisers use it.
    ImU32 primary_fill = test::fill_of(textures, true, [] { show_pill_button("x", true, 50); });
    ImU32 secondary_fill = test::fill_of(textures, true, [] { show_pill_button("x", false, 50); });
    ImU32 checked_fill = test::fill_of(textures, true, [] {
        bool on = true;
        show_checkbox_row(on, "x");
    });
    ImU32 unchecked_fill = test::fill_of(textures, true, [] {
        bool off = false;
        show_checkbox_row(off, "x");
    });
    // 1200 is also the number the tests use for the footer: a button in it starts below 1200 - 70
    // = 1130.
    HeadlessWindow window{textures, 580, 1200, true, 1.0f, "preferences"};
    std::shared_ptr<test::FakeRepaints> repaints = std::make_shared<test::FakeRepaints>();
    PreferencesWindowInput input;
    Receiver<PreferencesMessage> messages;
    PrefsFrame frame_;
    std::vector<Settings> saved;
};

TEST_F(PreferencesWindow, EachToggleFlipsItsOwnSettingOnly) {
    for (size_t i = 0; i < std::size(kToggles); ++i) {
        // The boxes are looked up again for each entry. The flip of show_click_highlight adds or
        // removes the colour row, which can shift the boxes below it, so rectangles from an
        // earlier round may be stale.
        frame();
        const std::vector<ImRect> boxes = checkboxes();
        ASSERT_EQ(boxes.size(), std::size(kToggles));
        // Flips pile up from round to round. Each round therefore compares with the copy just
        // before its own click, not with the defaults.
        const Settings before = working();
        click(centre(boxes[i]));
        Settings expected = before;
        expected.*kToggles[i].setting = !(before.*kToggles[i].setting);
        // Comparing the whole object catches a box that also changes a second setting, not just
        // one wired to the wrong field.
        EXPECT_EQ(working(), expected) << kToggles[i].label;
    }
    EXPECT_TRUE(sent().empty()) << "the controls only change the working copy";
}

TEST_F(PreferencesWindow, SaveSendsTheWholeCopyThenClose) {
    frame();
    click(centre(checkboxes()[3]));
    working().screenshot_dir = "D:/Снимки";  // as a folder pick writes it
    // Taken after both changes, one by click and one written directly, so the message must carry
    // the copy as it is when the button is pressed, not as it was when the window was first drawn.
    const Settings expected = working();
    const std::vector<ImRect> save = pills(true, 120);
    ASSERT_EQ(save.size(), 1u);
    EXPECT_GT(save[0].Min.y, 1200 - 70) << "in the footer";
    click(centre(save[0]));
    // The save has to come before the close. This call also fills saved, so it must run before the
    // checks below.
    EXPECT_EQ(sent(), (std::vector<Sent>{Sent::Save, Sent::Close}));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], expected);
    // A message alone just lies in the channel until it is read, so the root viewport must be
    // asked for a repaint as well.
    EXPECT_TRUE(repaints->has(kRootViewportId));
}

TEST_F(PreferencesWindow, CancelCloseButtonAndEscapeOnlyClose) {
    frame();
    // Gives the three ways of closing a change they could wrongly save; saved must still be empty
    // at the end.
    click(centre(checkboxes()[0]));
    const std::vector<ImRect> cancel = pills(false, 120);
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_GT(cancel[0].Min.x, pills(true, 120).at(0).Max.x) << "«Отмена» after «Сохранить»";
    click(centre(cancel[0]));
    EXPECT_EQ(sent(), std::vector<Sent>{Sent::Close}) << "«Отмена»";

    // The callback only reports a close, and nobody here acts on it, so the same window can be
    // closed again in another way. The previous sent() emptied the channel, so a single Close
    // belongs to this step.
    test::press_key(window, body(), ImGuiKey_Escape);
    EXPECT_EQ(sent(), std::vector<Sent>{Sent::Close}) << "Escape";

    frame_.close = true;
    // With the request raised, this frame sends Close and skips the content. The flag is lowered
    // afterwards so that no later frame sends it again.
    frame();
    EXPECT_FALSE(drawn()) << "nothing is drawn in the closing frame";
    frame_.close = false;
    EXPECT_EQ(sent(), std::vector<Sent>{Sent::Close}) << "the window's close button";
    EXPECT_TRUE(saved.empty());
}

TEST_F(PreferencesWindow, ThemeButtonsPreviewTheLookOfThisWindowOnly) {
    struct Case {
        const char* theme;
        bool system_dark;
        int primary;  // index of the primary theme button, -1: none
        bool dark;
    };
    // "light" and "dark" override the system look, and any other value follows it. The match is
    // exact: "Dark" on a light system gives a light window, and an empty theme on a dark system
    // gives a dark one.
    const Case cases[] = {
        {"auto", false, 0, false}, {"auto", true, 0, true},    {"light", true, 1, false},
        {"dark", false, 2, true},  {"Dark", false, -1, false}, {"", true, -1, true},
    };
    for (const Case& c : cases) {
        working().theme = c.theme;
        input.system_dark = c.system_dark;
        frame();
        // The look is asked for with this window's context current, since it belongs to the window
        // and not to the whole program.
        ImGui::SetCurrentContext(window.context());
        EXPECT_EQ(window_look().dark, c.dark) << c.theme;
        frame();  // the pills' colours of the look just set
    }
    // Clicks in a light window; the fills of the light look.
    working().theme = "light";
    frame();
    // The fixture's fills belong to the dark look and would match no button here. The frame before
    // this sets the light look, and the one after draws the buttons in its colours.
    primary_fill = test::fill_of(textures, false, [] { show_pill_button("x", true, 50); });
    secondary_fill = test::fill_of(textures, false, [] { show_pill_button("x", false, 50); });
    frame();
    auto buttons = theme_buttons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_TRUE(buttons[1].second) << "«Светлая» is primary";
    EXPECT_FALSE(buttons[0].second || buttons[2].second);
    click(centre(buttons[2].first));
    // The click changes the working copy and this window's look without a message: a theme is
    // previewed here and reaches the application only with a save.
    EXPECT_EQ(working().theme, "dark");
    ImGui::SetCurrentContext(window.context());
    EXPECT_TRUE(window_look().dark) << "«Тёмная» turns this window dark at once";
    EXPECT_TRUE(sent().empty());
}

TEST_F(PreferencesWindow, PrimaryThemeButtonFollowsTheStoredValue) {
    const struct {
        const char* theme;
        // Index from the left of the button drawn as primary. With -1 the comparison i ==
        // c.primary is false for all three, so none may be.
        int primary;
    } cases[] = {{"auto", 0}, {"light", 1}, {"dark", 2}, {"Dark", -1}, {"", -1}};
    input.system_dark = true;
    for (const auto& c : cases) {
        working().theme = c.theme;
        // The fills are the dark ones, so a light window would show no matching button. The other
        // four values all come out dark, since system_dark is on. The string_view makes this
        // compare characters instead of pointers.
        if (std::string_view(c.theme) == "light") continue;  // drawn in the light look: above
        frame();
        frame();
        const auto buttons = theme_buttons();
        ASSERT_EQ(buttons.size(), 3u) << c.theme;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons[size_t(i)].second, i == c.primary) << c.theme << " " << i;
    }
}

TEST_F(PreferencesWindow, HighlightRowShowsTheParsedColourWhileHighlightingIsOn) {
    struct Case {
        const char* text;
        bool on;
        ImU32 swatch;  // 0: no row
    };
    // Colour names are read in either case, and a text that cannot be parsed falls back to #FFEB3B
    // for display only. With highlighting off the row must be gone even though "#00FF00" is a
    // valid colour.
    const Case cases[] = {
        {"#00FF00", true, IM_COL32(0, 255, 0, 255)},
        {"red", true, IM_COL32(255, 0, 0, 255)},
        {"RED", true, IM_COL32(255, 0, 0, 255)},
        {"not a colour", true, IM_COL32(0xFF, 0xEB, 0x3B, 255)},
        {"#00FF00", false, 0},
    };
    // The background of the preview. It is found by this colour together with the width of 34,
    // which the swatch has too.
    const ImU32 preview = to_straight_u32(Color32::rgb(27, 35, 47));
    for (const Case& c : cases) {
        working().click_highlight_color = c.text;
        working().show_click_highlight = c.on;
        frame();
        frame();
        const std::vector<ImRect> previews = with_width(shapes(preview), 34);
        if (!c.swatch) {
            EXPECT_TRUE(previews.empty()) << c.text;
            // The swatch has to vanish along with the preview, so its own colour is looked for as
            // well.
            EXPECT_TRUE(with_width(shapes(IM_COL32(0, 255, 0, 255)), 34).empty()) << c.text;
        } else {
            ASSERT_EQ(previews.size(), 1u) << c.text;
            EXPECT_NEAR(previews[0].GetHeight(), 30, 0.01);
            const std::vector<ImRect> swatch = with_width(shapes(c.swatch), 34);
            ASSERT_EQ(swatch.size(), 1u) << c.text;
            EXPECT_LT(swatch[0].Max.x, previews[0].Min.x) << "the swatch, then the preview";
            // The ring: a stroke of that colour centred on the preview.
            bool ring = false;
            // The swatch has the same colour but is 34 wide and lies to the left, so neither
            // condition lets it pass for the ring: the shape must contain the preview's centre and
            // be narrower than 30.
            for (const ImRect& r : shapes(c.swatch)) ring |= r.Contains(previews[0].GetCenter()) && r.GetWidth() < 30;
            EXPECT_TRUE(ring) << c.text;
        }
        EXPECT_EQ(working().click_highlight_color, c.text) << "drawing never rewrites the text";
    }
}

TEST_F(PreferencesWindow, AColourChosenInTheDialogBecomesItsHexText) {
    // The swatch opens whatever dialog is installed, so one has to be set before the first click.
    install_color_dialog();
    struct Case {
        const char* before;
        ImU32 swatch;
        bool choose;  // "Выбрать" after a palette colour, else "Отмена"
        const char* after;
    };
    // The violet 0x66, 0x33, 0xFF comes back as the upper-case text "#6633FF", even where a name
    // such as "red" stood before. In the cancelled case a palette colour is clicked too, yet the
    // unparsable text stays: the fallback yellow the dialog opens from must not be written back.
    const Case cases[] = {
        {"#ffeb3b", IM_COL32(0xFF, 0xEB, 0x3B, 255), true, "#6633FF"},
        {"not a colour", IM_COL32(0xFF, 0xEB, 0x3B, 255), false, "not a colour"},
        {"red", IM_COL32(255, 0, 0, 255), true, "#6633FF"},
    };
    working().show_click_highlight = true;
    for (const Case& c : cases) {
        working().click_highlight_color = c.before;
        frame();
        const std::vector<ImRect> swatch = with_width(shapes(c.swatch), 34);
        ASSERT_EQ(swatch.size(), 1u) << c.before;
        click(centre(swatch[0]));
        // The palette cells are 32 wide and the swatch 34, so the width keeps the two apart.
        const std::vector<ImRect> violet = with_width(shapes(IM_COL32(0x66, 0x33, 0xFF, 255)), 32);
        ASSERT_EQ(violet.size(), 1u) << "the dialog's palette";
        click(centre(violet[0]));
        // The dialog's buttons are told from those of the window behind it by width: 110 and 100
        // against 120.
        const std::vector<ImRect> button = c.choose ? pills(true, 110) : pills(false, 100);
        ASSERT_EQ(button.size(), 1u) << c.before;
        click(centre(button[0]));
        EXPECT_EQ(working().click_highlight_color, c.after) << c.before;
    }
    // The installed dialog and the remembered recent colours outlive the fixture, so both are
    // cleared; otherwise the violet chosen here could turn up in another test.
    set_color_dialog(nullptr);
    gui_memory().erase(kRecentColorsId);
}

TEST_F(PreferencesWindow, NamesOfTheClosedBoxes) {
    const struct {
        const char* value;
        const char* shown;
    } hotkeys[] = {{"alt+printscreen", "Alt+PrintScreen"},
                   {"ctrl+alt+printscreen", "Ctrl+Alt+PrintScreen"},
                   {"ctrl+shift+s", "Ctrl+Shift+S"},
                   {"printscreen", "PrintScreen"},
                   {"ctrl+f12", "ctrl+f12"},
                   {"Alt+PrintScreen", "Alt+PrintScreen"},
                   {"", ""}},
      languages[] = {{"", "Язык Windows"}, {"ru-RU", "ru-RU"}, {"en-US", "en-US"}, {"de-DE", "de-DE"}};
    for (const auto& c : hotkeys) EXPECT_EQ(hotkey_shown_as(c.value), c.shown) << c.value;
    // The closed box shows the stored tag, "ru-RU", while the opened list names the language. The
    // recognition window differs: its closed box turns the same tag into a name.
    for (const auto& c : languages) EXPECT_EQ(ocr_language_shown_as(c.value), c.shown) << c.value;
    ASSERT_EQ(ocr_language_choices().size(), 3u);
    EXPECT_EQ(ocr_language_choices()[1].shown, "Русский") << "the list names the language";
}

TEST_F(PreferencesWindow, ChoosingFromTheBoxesStoresTheValues) {
    struct Case {
        // Index into combos(). The two boxes share their fill, so only their order from top to
        // bottom tells them apart.
        int box;  // 0: hotkey, 1: language
        int row;
        std::string Settings::*setting;
        const char* before;
        const char* after;
    };
    // Values the lists do not offer, "ctrl+f12" and "de-DE", must be replaceable like any other,
    // and row 0 of the languages stores an empty tag instead of a name.
    const Case cases[] = {
        {0, 2, &Settings::screenshot_hotkey_combo, "ctrl+f12", "ctrl+shift+s"},
        {0, 3, &Settings::screenshot_hotkey_combo, "alt+printscreen", "printscreen"},
        {1, 1, &Settings::ocr_language, "", "ru-RU"},
        {1, 0, &Settings::ocr_language, "en-US", ""},
        {1, 2, &Settings::ocr_language, "de-DE", "en-US"},
    };
    for (const Case& c : cases) {
        // Member access binds tighter than .*, so this reads as working().*(c.setting): the field
        // the case points at, set to its starting value.
        working().*c.setting = c.before;
        frame();
        const std::vector<ImRect> boxes = combos();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NEAR(boxes[0].GetWidth() > 0 ? 1 : 0, 1, 0);
        click(centre(boxes[size_t(c.box)]));
        choose_row(c.row);
        EXPECT_EQ(working().*c.setting, c.after) << c.before;
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(PreferencesWindow, PickFolderIsDisabledWhileTheDialogRuns) {
    frame();
    ImGui::SetCurrentContext(window.context());
    // The folder button has ImGui's ordinary button colour instead of a pill fill. That colour
    // comes from the style of the current context, so the window's own must be selected first.
    const ImU32 button = ImGui::GetColorU32(ImGuiCol_Button);
    std::vector<ImRect> found = shapes(button);
    ASSERT_EQ(found.size(), 1u) << "«Выбрать папку…»";
    // Kept for all three clicks: a disabled button can be drawn in another colour, and the search
    // by fill would then miss it.
    const ImRect folder = found[0];
    click(centre(folder));
    EXPECT_EQ(sent(), std::vector<Sent>{Sent::PickFolder});
    // Sending PickFolder does not block the button by itself. The window goes by this flag, which
    // the test sets in place of the application.
    input.folder_pick_running = true;
    click(centre(folder));
    EXPECT_TRUE(sent().empty()) << "a second pick cannot start";
    input.folder_pick_running = false;
    click(centre(folder));
    EXPECT_EQ(sent(), std::vector<Sent>{Sent::PickFolder});
}

// The window with the application's per-frame logic around it.
class PreferencesInTheApp : public ::testing::Test {
protected:
    // The order counts: the application frame creates the working copy, so preferences_state can
    // be taken only after it. Sharing that pointer lets the window edit the very copy the
    // application holds, and the copied sender leads to the application's own receiver.
    PreferencesInTheApp() {
        bed.create();
        open_preferences_window(*bed.state, bed.env);
        bed.frame();  // makes the working copy
        input.messages = bed.state->preferences_tx;
        input.preferences = bed.state->preferences_state;
        input.system_dark = true;
    }
    std::function<void()> body() {
        return [this] { show_preferences_viewport(frame_, input); };
    }

    HeadlessTextures textures;
    ImU32 unchecked_fill = test::fill_of(textures, true, [] {
        bool off = false;
        show_checkbox_row(off, "x");
    });
    ImU32 checked_fill = test::fill_of(textures, true, [] {
        bool on = true;
        show_checkbox_row(on, "x");
    });
    test::AppBed bed;
    HeadlessWindow window{textures, 580, 1200, true, 1.0f, "preferences"};
    PreferencesWindowInput input;
    PrefsFrame frame_;
};

TEST_F(PreferencesInTheApp, SavedChangesApplyAndTheEditorsKeysStay) {
    ASSERT_TRUE(input.preferences);
    // Needed for the search by fill as well, which uses dark colours; the theme is later checked
    // as a saved change too.
    input.preferences->working.theme = "dark";
    const bool all_screens = bed.state->settings.screenshot_all_screens;
    window.frame(body());
    std::vector<ImRect> boxes = test::filled_shapes_anywhere(window.context(), checked_fill);
    for (const ImRect& r : test::filled_shapes_anywhere(window.context(), unchecked_fill)) boxes.push_back(r);
    std::sort(boxes.begin(), boxes.end(), [](const ImRect& a, const ImRect& b) { return a.Min.y < b.Min.y; });
    ASSERT_EQ(boxes.size(), 12u);
    test::click_at(window, body(), centre(boxes[3]));  // "Скриншот всех экранов"
    // The editor changes its colour and tool while the window is open.
    bed.state->settings.color = "#00FF00";
    // The working copy was made before these two changes and still holds the old colour and tool.
    // Saving it whole would bring them back, so the application has to keep its current values for
    // the editor's keys.
    bed.state->settings.last_tool = "ellipse";
    const ImU32 primary = test::fill_of(textures, true, [] { show_pill_button("x", true, 50); });
    std::vector<ImRect> save = test::filled_shapes_anywhere(window.context(), primary);
    std::erase_if(save, [](const ImRect& r) { return std::abs(r.GetWidth() - 120) > 0.01f; });
    ASSERT_EQ(save.size(), 1u);
    test::click_at(window, body(), centre(save[0]));
    // The click only queued the save and the close. This frame takes both, so a single frame is
    // enough to apply, store and close.
    bed.frame();
    EXPECT_EQ(bed.state->settings.screenshot_all_screens, !all_screens);
    EXPECT_EQ(bed.state->settings.theme, "dark");
    EXPECT_EQ(bed.state->settings.color, "#00FF00");
    EXPECT_EQ(bed.state->settings.last_tool, "ellipse");
    EXPECT_FALSE(bed.state->preferences_open);
    // One write for the whole save, not one for each changed setting.
    EXPECT_EQ(bed.services.saved.size(), 1u);
}

TEST_F(PreferencesInTheApp, EscapeDiscardsChangesAndAChosenFolder) {
    const Settings before = bed.state->settings;
    input.preferences->working.screenshot_all_screens = !before.screenshot_all_screens;
    // Written directly into the working copy, so it must be lost with it just like a flipped box.
    input.preferences->working.screenshot_dir = "D:/Другая папка";  // a folder chosen meanwhile
    window.frame(body());
    test::press_key(window, body(), ImGuiKey_Escape);
    bed.frame();
    // Comparing the whole object shows that no edit reached the live settings before a save, the
    // folder included.
    EXPECT_EQ(bed.state->settings, before);
    EXPECT_FALSE(bed.state->preferences_open);
    // The application lets go of its copy, so the next opening starts from the settings. The
    // fixture's input still holds a reference, which keeps the object itself alive here.
    EXPECT_FALSE(bed.state->preferences_state);
    EXPECT_TRUE(bed.services.saved.empty());
}

TEST_F(PreferencesWindow, PicturesOfTheLooks) {
    const auto dir = env_path("ZELMOT_SHOTS");
    if (!dir) GTEST_SKIP() << "set ZELMOT_SHOTS to a folder to write the pictures";
    for (bool dark : {false, true}) {
        for (bool tall : {false, true}) {
            // A window of its own for each picture, because the fixture's has one fixed height and
            // starts dark. It shows the same input, so the theme set in the working copy has to
            // match the dark flag given here. At 650 the content may not fit; 1180 is the picture
            // of everything.
            HeadlessWindow shown(textures, 580, tall ? 1180 : 650, dark, 1.0f, "preferences");
            working().theme = dark ? "dark" : "light";
            working().show_click_highlight = true;
            working().click_highlight_color = "#FFEB3B";
            for (int i = 0; i < 3; ++i) shown.frame(body());
            // For example, the tall dark window gives "preferences-dark-all.png".
            const std::string name = std::string("preferences-") + (dark ? "dark" : "light") + (tall ? "-all" : "") + ".png";
            EXPECT_TRUE(test::write_png_file((*dir / name).string(), shown.render()));
            if (!tall) continue;
            // The colour dialog over the window, opened from the highlight swatch.
            install_color_dialog();
            // The yellow is the "#FFEB3B" set above. The search runs on this local window's
            // context, so the shapes() helper, which reads the fixture's window, cannot be used.
            const auto swatch = with_width(test::filled_shapes_anywhere(shown.context(), IM_COL32(0xFF, 0xEB, 0x3B, 255)), 34);
            ASSERT_EQ(swatch.size(), 1u);
            test::click_at(shown, body(), centre(swatch[0]));
            for (int i = 0; i < 3; ++i) shown.frame(body());
            const std::string popup = std::string("preferences-") + (dark ? "dark" : "light") + "-colour.png";
            EXPECT_TRUE(test::write_png_file((*dir / popup).string(), shown.render()));
            // Removed in each round, so the next pictures start without an installed dialog.
            set_color_dialog(nullptr);
        }
    }
}

}  // namespace
}  // namespace zelmot
