/*
 * Draws the about window without a screen, clicks what it finds there and checks the commands and
 * links that result. Buttons and links are located by their fill colour in the draw lists, so a
 * test has to draw a frame before it can look for them. Clicks go through the same body as plain
 * frames, and the resulting commands wait in a channel until sent() empties it. An expectation
 * therefore covers just what has arrived since the previous sent().
 */
#include "main/form_windows_gui.h"

#include <gtest/gtest.h>

#include "chrome/look_constants.h"
#include "chrome/look_kit.h"
#include "support/form_probes.h"
#include "forms/form_window_gui.h"
#include "support/app_fakes.h"
#include "base/platform.h"

namespace zelmot {
namespace {

using test::centre;
using test::HeadlessTextures;
using test::HeadlessWindow;

// A viewport with no real window behind it. At one pixel per point, the sizes in the tests are the
// sizes drawn. Setting close plays the part of the title bar's close button.
struct AboutFrame final : ViewportFrame {
    bool close = false;
    bool close_requested() const override { return close; }
    NativeWindow native_window() const override { return nullptr; }
    float pixels_per_point() const override { return 1.0f; }
};

constexpr int kWidth = 450, kHeight = 410;

class AboutWindow : public ::testing::Test {
protected:
    AboutWindow() {
        // The window gets the sending end through its input, and the fixture keeps the receiving
        // end for sent().
        auto [tx, rx] = make_channel<AppCommand>();
        input.commands = std::move(tx);
        commands = std::move(rx);
        input.repaint = RepaintHandle(repaints);
        // The opener captures this, so the destructor withdraws it before the fixture's members
        // are destroyed. Recording the targets also keeps the tests from starting a browser or a
        // mail program.
        set_link_opener([this](const std::string& target) { opened.push_back(target); });
    }
    ~AboutWindow() override { set_link_opener(nullptr); }

    // The lambda reads frame_ and input when it runs, so a change a test makes to either shows
    // from the next frame on.
    std::function<void()> body() {
        return [this] { show_about_viewport(frame_, input); };
    }
    void frame() { window.frame(body()); }
    void click(ImVec2 at) { test::click_at(window, body(), at); }
    // Empties the channel without waiting. A second call straight after the first returns nothing,
    // which is how the tests tell one command from a repeated one.
    std::vector<AppCommandTag> sent() {
        std::vector<AppCommandTag> tags;
        for (auto got = commands.try_recv(); got.has_value(); got = commands.try_recv()) tags.push_back(got.value->tag);
        return tags;
    }
    std::vector<ImRect> shapes(ImU32 fill) { return test::filled_shapes_anywhere(window.context(), fill); }
    // Secondary pills in drawing order: the footer's "Закрыть" first, then "Проверить обновления".
    std::vector<ImRect> secondary_pills() { return shapes(secondary_fill); }
    std::vector<ImRect> primary_pills() { return shapes(primary_fill); }

    // Declared before the fills and the window because their initialisers use it, and members are
    // initialised in order of declaration.
    HeadlessTextures textures;
    // The colour is taken from a sample pill drawn for the purpose, so a change of theme needs no
    // change here.
    ImU32 primary_fill = test::fill_of(textures, true, [] { show_pill_button("x", true, 50); });
    ImU32 secondary_fill = test::fill_of(textures, true, [] { show_pill_button("x", false, 50); });
    HeadlessWindow window{textures, kWidth, kHeight, true, 1.0f, "about"};
    std::shared_ptr<test::FakeRepaints> repaints = std::make_shared<test::FakeRepaints>();
    AboutWindowInput input;
    Receiver<AppCommand> commands;
    AboutFrame frame_;
    std::vector<std::string> opened;
};

TEST_F(AboutWindow, EveryWayOfClosingSendsOneAboutClosed) {
    frame();
    ASSERT_EQ(secondary_pills().size(), 2u);
    // Copied out, because the click below draws new frames.
    const ImRect close = secondary_pills()[0];
    EXPECT_NEAR(close.GetWidth(), 120, 0.01);
    // The window is 410 high, so the button has to start below 340.
    EXPECT_GT(close.Min.y, kHeight - 70) << "in the footer";
    EXPECT_TRUE(sent().empty());

    click(centre(close));
    EXPECT_EQ(sent(), std::vector<AppCommandTag>{AppCommandTag::AboutClosed}) << "«Закрыть»";
    EXPECT_TRUE(repaints->has(kRootViewportId));

    test::press_key(window, body(), ImGuiKey_Escape);
    EXPECT_EQ(sent(), std::vector<AppCommandTag>{AppCommandTag::AboutClosed}) << "Escape";

    // Raised for a single frame, as a press on the close button would be; left on, it would ask to
    // close again in the next frame.
    frame_.close = true;
    frame();
    frame_.close = false;
    EXPECT_EQ(sent(), std::vector<AppCommandTag>{AppCommandTag::AboutClosed}) << "the window's close button";
}

TEST_F(AboutWindow, UpdateButtonsFollowTheKnownUpdateAndTheRunningTask) {
    struct Case {
        const char* what;
        bool install_possible, task_running;
        // How many primary pills are expected. While a task runs with an installer known, the
        // button stays on screen but a click on it must send nothing.
        size_t primary;  // "Установить обновление" shown
        std::vector<AppCommandTag> install, check;
    };
    const Case cases[] = {
        {"nothing known", false, false, 0, {}, {AppCommandTag::CheckForUpdates}},
        {"an installer known", true, false, 1, {AppCommandTag::InstallUpdate}, {AppCommandTag::CheckForUpdates}},
        {"a task runs", true, true, 1, {}, {}},
        {"a check runs", false, true, 0, {}, {}},
    };
    for (const Case& c : cases) {
        input.install_possible = c.install_possible;
        input.update_task_running = c.task_running;
        frame();
        const std::vector<ImRect> primary = primary_pills();
        ASSERT_EQ(primary.size(), c.primary) << c.what;
        if (!primary.empty()) {
            EXPECT_NEAR(primary[0].GetWidth(), 181, 0.01) << c.what;
            click(centre(primary[0]));
            EXPECT_EQ(sent(), c.install) << c.what;
        }
        // Looked up again after the click, from the latest frame. With at(), a missing button
        // throws and does not read past the end.
        const ImRect check = secondary_pills().at(1);
        EXPECT_NEAR(check.GetWidth(), 175, 0.01) << c.what;
        click(centre(check));
        EXPECT_EQ(sent(), c.check) << c.what;
    }
}

TEST_F(AboutWindow, AnEmptyUpdateLineKeepsTheButtonsInPlace) {
    frame();
    // Measured with no status text at all. The equal positions below show that the line's height
    // is reserved even when it is empty.
    const ImRect empty_line = secondary_pills().at(1);
    input.update_status = "Доступна версия 26.12.11.1";
    frame();
    const ImRect with_text = secondary_pills().at(1);
    EXPECT_EQ(empty_line.Min.y, with_text.Min.y);
    EXPECT_EQ(empty_line.Min.x, with_text.Min.x);
}

TEST_F(AboutWindow, ALongUpdateLineWrapsInsideTheWindow) {
    input.update_status = "Доступна версия 26.12.11.1";
    frame();
    const ImRect one_line = secondary_pills().at(1);
    input.update_status = "Не удалось проверить обновления: OS Error 12029 (FormatMessageW() returned error 317)";
    frame();
    const ImRect below = secondary_pills().at(1);
    EXPECT_GT(below.Min.y, one_line.Min.y + 10) << "the text took a second line";
    // FindWindowByName and GetIO work on the current ImGui context, so the window's own has to be
    // selected first.
    ImGui::SetCurrentContext(window.context());
    const ImDrawList* list = ImGui::FindWindowByName("##about")->DrawList;
    float right = 0;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        // Text is drawn from the font atlas, so commands that use another texture are passed over.
        if (cmd.TextureId != ImGui::GetIO().Fonts->TexID) continue;
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            // Indices count from the command's own vertex offset, not from the start of the
            // buffer, so the offset has to be added.
            const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(i)])];
            // The two lines of the update text, just above the button.
            if (v.pos.y > below.Min.y - 45 && v.pos.y < below.Min.y) right = std::max(right, v.pos.x);
        }
    }
    // The window is 450 wide with a margin of 24, so text may reach 426; one more allows for glyph
    // edges.
    EXPECT_LE(right, kWidth - 24 + 1.0f) << "no text past the margin";
}

TEST_F(AboutWindow, LinksOpenTheSiteAndTheMailAddress) {
    frame();
    const ImU32 link = to_straight_u32(look::kLinkDark);
    const std::vector<ImRect> links = shapes(link);
    ASSERT_EQ(links.size(), 2u) << "the site and the contact address";
    // Clicked in drawing order, which is the order the targets are checked in below.
    click(centre(links[0]));
    click(centre(links[1]));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], maker_site_url());
    EXPECT_TRUE(opened[0].starts_with("https://"));
    EXPECT_EQ(opened[1], std::string("mailto:") + std::string(kMakerContactAddress));
    EXPECT_TRUE(sent().empty()) << "links send no command";
}

TEST_F(AboutWindow, PicturesOfTheLooks) {
    const auto dir = env_path("ZELMOT_SHOTS");
    if (!dir) GTEST_SKIP() << "set ZELMOT_SHOTS to a folder to write the pictures";
    struct Look {
        const char* suffix;
        const char* status;
        bool install_possible, task_running;
    };
    const Look looks[] = {{"", "Установлена актуальная версия", false, false},
                          {"-update", "Доступна версия 26.12.11.2", true, false},
                          {"-downloading", "Загрузка обновления…", true, true}};
    for (bool dark : {false, true}) {
        for (const Look& look : looks) {
            window.set_dark(dark);
            input.update_status = look.status;
            input.install_possible = look.install_possible;
            input.update_task_running = look.task_running;
            // The picture is taken from the third frame after the change, not from the first one
            // with the new text.
            for (int i = 0; i < 3; ++i) frame();
            // Gives names such as about-light.png and about-dark-update.png, so no look overwrites
            // another.
            const std::string name = std::string("about-") + (dark ? "dark" : "light") + look.suffix + ".png";
            EXPECT_TRUE(test::write_png_file((*dir / name).string(), window.render()));
        }
    }
}

}  // namespace
}  // namespace zelmot
