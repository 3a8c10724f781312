#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "support/app_fakes.h"
#include "support/headless_gui.h"
#include "main/app_icon.h"
#include "main/main_window_gui.h"
#include "chrome/look_constants.h"
#include "chrome/look_kit.h"
#include "base/platform.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::AppBed;
using test::FrameInput;
using test::HeadlessTextures;
using test::HeadlessWindow;

struct RootFrame final : ViewportFrame {
    bool close_requested() const override { return false; }
    NativeWindow native_window() const override { return test::kRoot; }
    float pixels_per_point() const override { return 1.0f; }
};

// The window's size at start-up, and where the layout puts the capture buttons: below the
// margin (24), the logo row (36) and its gap (16), 46 high, 6 apart.
constexpr int kWidth = 410, kHeight = 350;
const ImVec2 kScreenshotButton{kWidth / 2.0f, 24 + 36 + 16 + 23};
const ImVec2 kVideoButton{kWidth / 2.0f, 24 + 36 + 16 + 46 + 6 + 23};
// With an empty status the footer starts 12 below the video button with "Открыть файл".
const ImVec2 kOpenFileButton{kWidth / 2.0f, 24 + 36 + 16 + 46 + 6 + 46 + 12 + 8};

class MainWindow : public ::testing::Test {
protected:
    MainWindow() {
        bed.create();
        bed.state->status.clear();
    }

    void frame(HeadlessWindow& window, FrameInput input = {}) {
        window.frame([&] { draw_main_window(*bed.state, bed.env, root); }, input);
    }
    // Press and release over a point, one frame each, as a user's click arrives.
    void click(HeadlessWindow& window, ImVec2 at) {
        frame(window, {at, false});
        frame(window, {at, true});
        frame(window, {at, false});
    }
    bool drawn(HeadlessWindow& window) {
        ImGui::SetCurrentContext(window.context());
        ImGuiWindow* w = ImGui::FindWindowByName("##main-window");
        return w && w->Active;
    }

    HeadlessTextures textures;
    AppBed bed;
    RootFrame root;
};

TEST_F(MainWindow, ScreenshotButtonDispatchesAndTheWindowHidesDuringTheCapture) {
    HeadlessWindow window(textures, kWidth, kHeight, true);
    frame(window);
    ASSERT_TRUE(drawn(window));
    click(window, kScreenshotButton);
    ASSERT_EQ(bed.tasks.selections.size(), 1u);
    EXPECT_TRUE(bed.state->pending_capture.has_value());
    frame(window);
    EXPECT_FALSE(drawn(window)) << "nothing is drawn while a capture is pending";
}

TEST_F(MainWindow, NothingIsDrawnWhileHiddenByTheApplicationOrTheSystem) {
    HeadlessWindow window(textures, kWidth, kHeight, false);
    bed.state->main_hidden_by_app = true;
    frame(window);
    EXPECT_FALSE(drawn(window));
    bed.state->main_hidden_by_app = false;
    bed.windows.visible[test::kRoot] = false;
    frame(window);
    EXPECT_FALSE(drawn(window));
}

TEST_F(MainWindow, DuringARecordingScreenshotIsDisabledAndVideoStopsIt) {
    HeadlessWindow window(textures, kWidth, kHeight, true);
    auto recording = std::make_unique<test::FakeRecording>();
    test::FakeRecording* handle = recording.get();
    handle->started = std::chrono::steady_clock::now() - 65s;
    bed.state->recording = std::move(recording);

    click(window, kScreenshotButton);
    EXPECT_TRUE(bed.tasks.selections.empty()) << "the screenshot button is disabled";
    EXPECT_TRUE(bed.gui.repaints->has(kRootViewportId, 250ms)) << "the clock keeps counting";
    click(window, kVideoButton);
    EXPECT_TRUE(handle->stop_requested());
    EXPECT_EQ(bed.state->status, "Сохранение записи…");
}

TEST_F(MainWindow, OpenFileIsDisabledWhileItsDialogRuns) {
    HeadlessWindow window(textures, kWidth, kHeight, false);
    click(window, kOpenFileButton);
    ASSERT_EQ(bed.tasks.open_files.size(), 1u);
    EXPECT_TRUE(bed.state->open_file_rx.has_value());
    click(window, kOpenFileButton);
    EXPECT_EQ(bed.tasks.open_files.size(), 1u);
    bed.state->open_file_rx.reset();  // the dialog reported
    click(window, kOpenFileButton);
    EXPECT_EQ(bed.tasks.open_files.size(), 2u);
}

// The logo row shows the embedded icon's largest picture, uploaded once as it was decoded.
TEST_F(MainWindow, LogoIsTheEmbeddedIcon) {
    const std::optional<RgbaBitmap> icon = load_app_icon();
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, 256);
    HeadlessWindow window(textures, kWidth, kHeight, true);
    frame(window);
    const size_t created = textures.created_count();
    frame(window);
    EXPECT_EQ(textures.created_count(), created) << "the logo is not uploaded again";
    ImGui::SetCurrentContext(window.context());
    ImGuiWindow* w = ImGui::FindWindowByName("##main-window");
    ASSERT_NE(w, nullptr);
    bool shown = false;
    for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer) {
        const RgbaBitmap* pixels = textures.find(cmd.TextureId);
        shown = shown || (pixels && *pixels == *icon);
    }
    EXPECT_TRUE(shown);
}

// Where the logo row draws "Zelmot": the box of the glyphs in the light palette's strong ink
// within the row (24 to 60 points from the top).
ImRect product_name_box(HeadlessWindow& window) {
    ImGui::SetCurrentContext(window.context());
    const ImGuiWindow* w = ImGui::FindWindowByName("##main-window");
    const Color32 ink = look::kStrongTextLight;
    ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    if (!w) return box;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
        if (v.col == IM_COL32(ink.r, ink.g, ink.b, ink.a) && v.pos.y > 24 && v.pos.y < 24 + 36) box.Add(v.pos);
    }
    return box;
}

// The logo keeps its place when the icon cannot be shown, so the name stays where it is.
TEST_F(MainWindow, TheProductNameStaysInPlaceWithoutTheLogo) {
    HeadlessWindow without(textures, kWidth, kHeight, false);
    set_app_icon_source(nullptr);
    frame(without);
    const ImRect alone = product_name_box(without);
    set_app_icon_source(load_app_icon);
    HeadlessWindow with(textures, kWidth, kHeight, false);
    frame(with);
    const ImRect beside = product_name_box(with);
    ASSERT_LT(beside.Min.x, beside.Max.x) << "no product name drawn";
    // The centred row of 144 points starts at 133; the name follows the 30-point logo.
    EXPECT_GE(beside.Min.x, (kWidth - 144) / 2.0f + 30);
    EXPECT_EQ(alone.Min.x, beside.Min.x);
    EXPECT_EQ(alone.Min.y, beside.Min.y);
    EXPECT_EQ(alone.Max.x, beside.Max.x);
}

// An error text longer than the window is wide wraps inside the frame's margins, each line
// centred, and pushes the buttons below it down instead of running past the window's edge.
TEST_F(MainWindow, LongStatusWrapsInsideTheWindow) {
    HeadlessWindow window(textures, kWidth, kHeight, true);
    bed.state->status = "Не удалось открыть файл: файл слишком большой для изображения (600 МиБ, "
                        "открываются файлы до 512 МиБ)";
    frame(window);
    ImGui::SetCurrentContext(window.context());
    ImGuiWindow* w = ImGui::FindWindowByName("##main-window");
    ASSERT_NE(w, nullptr);
    const ImDrawList* list = w->DrawList;
    // The status lies between the video button and the first footer button.
    const float top = kVideoButton.y + 23;
    float bottom = kHeight;
    const ImU32 button = ImGui::GetColorU32(ImGuiCol_Button);
    for (int i = 0; i < list->VtxBuffer.Size; ++i) {
        if (list->VtxBuffer[i].col == button && list->VtxBuffer[i].pos.y > top) bottom = std::min(bottom, list->VtxBuffer[i].pos.y);
    }
    ImRect text(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.TextureId != font) continue;
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(i)])];
            if (v.pos.y > top && v.pos.y < bottom && v.uv.x != ImGui::GetIO().Fonts->TexUvWhitePixel.x) text.Add(v.pos);
        }
    }
    ASSERT_LT(text.Min.x, text.Max.x) << "the status is drawn";
    EXPECT_GE(text.Min.x, 24 - 1.0f);
    EXPECT_LE(text.Max.x, kWidth - 24 + 1.0f);
    EXPECT_GT(text.GetHeight(), 2 * ImGui::GetFontSize()) << "more than one line";
    EXPECT_NEAR(text.Min.x - 24, kWidth - 24 - text.Max.x, 40) << "the lines are centred";
}

// Pictures of the window for people to judge, when a folder is named.
TEST_F(MainWindow, PicturesOfTheLooks) {
    const auto dir = env_path("ZELMOT_SHOTS");
    if (!dir) GTEST_SKIP() << "set ZELMOT_SHOTS to a folder to write the pictures";
    for (bool dark : {false, true}) {
        for (bool recording : {false, true}) {
            HeadlessWindow window(textures, kWidth, kHeight, dark);
            bed.state->status = recording ? "Запись идёт" : "Готов к работе";
            if (recording) {
                auto handle = std::make_unique<test::FakeRecording>();
                handle->started = std::chrono::steady_clock::now() - 65s;
                bed.state->recording = std::move(handle);
                bed.state->last_recording = "C:/Users/me/Desktop/Запись-1.mp4";
            }
            for (int i = 0; i < 3; ++i) frame(window);
            const std::string name = std::string("main-window-") + (dark ? "dark" : "light") +
                                     (recording ? "-recording" : "") + ".png";
            EXPECT_TRUE(test::write_png_file((*dir / name).string(), window.render()));
            bed.state->recording.reset();
            bed.state->last_recording.reset();
        }
    }
}

}  // namespace
}  // namespace zelmot
