#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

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

// The viewport handed to the drawing code. At a scale of 1, layout units equal pixels, so the
// constants below can be used as mouse positions. Its window is test::kRoot, the key under which a
// test marks it hidden.
struct RootFrame final : ViewportFrame {
    bool close_requested() const override { return false; }
    NativeWindow native_window() const override { return test::kRoot; }
    float pixels_per_point() const override { return 1.0f; }
};

// The window's size at start-up, and where the layout puts the capture buttons: below the
// margin (24), the logo row (36) and its gap (16), 46 high, 6 apart.
constexpr int kWidth = 410, kHeight = 350;
// The last 23 is half a button's height, which puts the point at the button's centre: y = 99 here
// and 151 for the video button.
const ImVec2 kScreenshotButton{kWidth / 2.0f, 24 + 36 + 16 + 23};
const ImVec2 kVideoButton{kWidth / 2.0f, 24 + 36 + 16 + 46 + 6 + 23};
// With an empty status the footer starts 12 below the video button with "Открыть файл".
const ImVec2 kOpenFileButton{kWidth / 2.0f, 24 + 36 + 16 + 46 + 6 + 46 + 12 + 8};

// GoogleTest builds a new fixture for each test, so state does not carry over between them. The
// windows are locals of the test bodies and are gone before the textures they use.
class MainWindow : public ::testing::Test {
protected:
    MainWindow() {
        bed.create();
        // A status line would push the footer down and make clicks at kOpenFileButton miss.
        bed.state->status.clear();
    }

    // One full pass of the window's drawing code; without input the mouse is left at the
    // FrameInput defaults.
    void frame(HeadlessWindow& window, FrameInput input = {}) {
        window.frame([&] { draw_main_window(*bed.state, bed.env, root); }, input);
    }
    // Press and release over a point, one frame each, as a user's click arrives.
    void click(HeadlessWindow& window, ImVec2 at) {
        // The first frame only moves the pointer, so that the button is hovered before the press.
        // ImGui buttons act on release by default, so the effect shows after the third frame.
        frame(window, {at, false});
        frame(window, {at, true});
        frame(window, {at, false});
    }
    // The lookup works on ImGui's current context, so the window's own is selected first. A window
    // that was never drawn is not found; one drawn earlier but skipped in the latest frame is
    // found but not active.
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
    // The click's own frames began before the capture was pending; another one is needed to see
    // the window stay away.
    frame(window);
    EXPECT_FALSE(drawn(window)) << "nothing is drawn while a capture is pending";
}

TEST_F(MainWindow, NothingIsDrawnWhileHiddenByTheApplicationOrTheSystem) {
    HeadlessWindow window(textures, kWidth, kHeight, false);
    bed.state->main_hidden_by_app = true;
    frame(window);
    EXPECT_FALSE(drawn(window));
    // Cleared so that the second half depends on the system's visibility alone.
    bed.state->main_hidden_by_app = false;
    bed.windows.visible[test::kRoot] = false;
    frame(window);
    EXPECT_FALSE(drawn(window));
}

TEST_F(MainWindow, DuringARecordingScreenshotIsDisabledAndVideoStopsIt) {
    HeadlessWindow window(textures, kWidth, kHeight, true);
    auto recording = std::make_unique<test::FakeRecording>();
    // Ownership moves into the state below; this pointer is for inspection and is valid only while
    // the state keeps the recording.
    test::FakeRecording* handle = recording.get();
    // A start in the past gives the clock a running time of 65 seconds without waiting.
    handle->started = std::chrono::steady_clock::now() - 65s;
    bed.state->recording = std::move(recording);

    click(window, kScreenshotButton);
    EXPECT_TRUE(bed.tasks.selections.empty()) << "the screenshot button is disabled";
    EXPECT_TRUE(bed.gui.repaints->has(kRootViewportId, 250ms)) << "the clock keeps counting";
    // The same button that starts a video ends it while a recording is present.
    click(window, kVideoButton);
    EXPECT_TRUE(handle->stop_requested());
    EXPECT_EQ(bed.state->status, "Сохранение записи…");
}

TEST_F(MainWindow, OpenFileIsDisabledWhileItsDialogRuns) {
    HeadlessWindow window(textures, kWidth, kHeight, false);
    click(window, kOpenFileButton);
    ASSERT_EQ(bed.tasks.open_files.size(), 1u);
    // The waiting receiver is what marks the dialog as open: the next click must add no second
    // task, and dropping the receiver enables the button again.
    EXPECT_TRUE(bed.state->open_file_rx.has_value());
    click(window, kOpenFileButton);
    EXPECT_EQ(bed.tasks.open_files.size(), 1u);
    bed.state->open_file_rx.reset();  // the dialog reported
    click(window, kOpenFileButton);
    EXPECT_EQ(bed.tasks.open_files.size(), 2u);
}

// The logo row shows the embedded icon's largest picture, uploaded once as it was decoded.
TEST_F(MainWindow, LogoIsTheEmbeddedIcon) {
    // Loaded separately from the window's copy, as the reference for the pixel comparison below.
    const std::optional<RgbaBitmap> icon = load_app_icon();
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, 256);
    HeadlessWindow window(textures, kWidth, kHeight, true);
    frame(window);
    // Counted after the first frame, which may upload; the second must add nothing.
    const size_t created = textures.created_count();
    frame(window);
    EXPECT_EQ(textures.created_count(), created) << "the logo is not uploaded again";
    ImGui::SetCurrentContext(window.context());
    ImGuiWindow* w = ImGui::FindWindowByName("##main-window");
    ASSERT_NE(w, nullptr);
    bool shown = false;
    // ImGui starts a new draw command when the texture changes, so the logo has a command of its
    // own. Textures with no known pixels are passed over.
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

// The glyphs the window's draw list shows in the band between `top` and `bottom`.
ImRect glyph_box(const ImDrawList* list, float top, float bottom) {
    ImRect box(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.TextureId != font) continue;
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(i)])];
            if (v.pos.y > top && v.pos.y < bottom && v.uv.x != ImGui::GetIO().Fonts->TexUvWhitePixel.x) box.Add(v.pos);
        }
    }
    return box;
}

// The standard buttons below the capture buttons, as the draw list fills them (each frame a
// fan of triangles in the button colour), top to bottom and left to right.
std::vector<ImRect> footer_buttons(const ImDrawList* list) {
    const ImU32 fill = ImGui::GetColorU32(ImGuiCol_Button);
    std::map<unsigned, ImRect> fans;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        for (unsigned i = cmd.IdxOffset; i + 2 < cmd.IdxOffset + cmd.ElemCount; i += 3) {
            const ImDrawVert* v[3];
            bool filled = true;
            for (unsigned k = 0; k < 3; ++k) {
                v[k] = &list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(i + k)])];
                filled = filled && v[k]->col == fill && v[k]->pos.y > kVideoButton.y + 23;
            }
            if (!filled) continue;
            auto [fan, added] = fans.try_emplace(cmd.VtxOffset + list->IdxBuffer[int(i)],
                                                 ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
            for (const ImDrawVert* p : v) fan->second.Add(p->pos);
        }
    }
    std::vector<ImRect> rects;
    for (const auto& [first, rect] : fans) rects.push_back(rect);
    std::ranges::sort(rects, [](const ImRect& a, const ImRect& b) {
        return std::pair(std::lround(a.Min.y), a.Min.x) < std::pair(std::lround(b.Min.y), b.Min.x);
    });
    return rects;
}

// Glyphs the list draws in the text colour: one quad of four vertices each (blanks draw none).
int glyph_count(const ImDrawList* list) {
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    int vertices = 0;
    for (const ImDrawVert& v : list->VtxBuffer) vertices += v.col == ink && (v.uv.x != white.x || v.uv.y != white.y);
    return vertices / 4;
}

int visible_characters(std::string_view text) {
    int n = 0;
    for (char c : text) n += (c & 0xC0) != 0x80 && c != ' ';
    return n;
}

ImGuiWindow* shown_tooltip() {
    ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w && w->Active ? w : nullptr;
}

// An error text longer than the window is wide wraps inside the frame's margins, each line
// centred, and pushes the buttons below it down instead of running past the window's edge.
TEST_F(MainWindow, LongStatusWrapsInsideTheWindow) {
    constexpr int kTall = 480;  // room for a few lines above the buttons
    HeadlessWindow window(textures, kWidth, kTall, true);
    bed.state->status = "Не удалось открыть файл: файл слишком большой для изображения (600 МиБ, "
                        "открываются файлы до 512 МиБ)";
    frame(window);
    ImGui::SetCurrentContext(window.context());
    ImGuiWindow* w = ImGui::FindWindowByName("##main-window");
    ASSERT_NE(w, nullptr);
    const std::vector<ImRect> buttons = footer_buttons(w->DrawList);
    ASSERT_FALSE(buttons.empty());
    // The status lies between the video button and the first footer button.
    const ImRect text = glyph_box(w->DrawList, kVideoButton.y + 23, buttons.front().Min.y);
    ASSERT_LT(text.Min.x, text.Max.x) << "the status is drawn";
    EXPECT_GE(text.Min.x, 24 - 1.0f);
    EXPECT_LE(text.Max.x, kWidth - 24 + 1.0f);
    EXPECT_GT(text.GetHeight(), 1.5f * ImGui::GetFontSize()) << "more than one line";
    EXPECT_NEAR(text.Min.x - 24, kWidth - 24 - text.Max.x, 40) << "the lines are centred";
    EXPECT_EQ(glyph_count(w->DrawList) - visible_characters("Открыть файлНастройкиО программе"),
              visible_characters(bed.state->status))
        << "the whole text is shown";
}

// Whatever the status says, every button below it stays inside the window where a click
// reaches it, and the text stays readable: the lines that fit above the buttons, a shortened
// one ending in "…" and shown whole in a tooltip on hover. At the window's start-up size, at
// the smallest the user can make it, and a taller one.
TEST_F(MainWindow, EveryButtonStaysInTheWindowAndTheStatusReadsInFull) {
    const std::string part_path = "C:\\Users\\Пользователь\\Видео\\Записи экрана\\Проект — презентация "
                                  "для заказчика\\Запись-1234567890123.part.mp4";
    const std::string no_space(180, 'W');
    const std::string saved_path = "C:\\Users\\Пользователь\\Видео\\Записи_экрана\\Проект_презентация_для_"
                                   "заказчика_и_коллег\\Запись-1234567890123.mp4";
    constexpr int kNever = INT_MAX;
    struct Case {
        const char* name;
        std::string status;
        int one_line_from;   // the narrowest window width that shows it on one line
        bool saved = false;  // a recording of this run was saved (two open buttons)
    };
    const Case cases[] = {
        {"short", "Готов к работе", 0},
        {"long", "Не удалось открыть файл: файл слишком большой для изображения (600 МиБ, открываются файлы до "
                 "512 МиБ)",
         kNever},
        {"very long with a path",
         "Не удалось переименовать запись: Отказано в доступе. (код Windows 5). Запись осталась в «" + part_path + "»", kNever},
        {"no space", no_space, kNever},
        {"saved, the path on hover", "Видео сохранено · Запись-1234567890123.mp4", kWidth, true},
    };
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{kWidth, kHeight}, Size{360, 340}, Size{kWidth, 600}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width) + " × " + std::to_string(size.height));
            HeadlessWindow window(textures, size.width, size.height, false);
            bed.state->status = c.status;
            if (c.saved) bed.state->last_recording = std::filesystem::u8path(saved_path);
            frame(window);
            ImGui::SetCurrentContext(window.context());
            ImGuiWindow* w = ImGui::FindWindowByName("##main-window");
            ASSERT_NE(w, nullptr);

            std::vector<const char*> labels = {"Открыть файл", "Настройки", "О программе"};
            if (c.saved) labels.insert(labels.begin() + 1, "Открыть запись");
            const std::vector<ImRect> buttons = footer_buttons(w->DrawList);
            ASSERT_EQ(buttons.size(), labels.size()) << "a button is missing from the window";
            const ImRect text = glyph_box(w->DrawList, kVideoButton.y + 23, buttons.front().Min.y);
            ASSERT_LT(text.Min.x, text.Max.x) << "the status is drawn";
            EXPECT_GE(text.Min.x, 24 - 1.0f);
            EXPECT_LE(text.Max.x, size.width - 24 + 1.0f);
            const int label_glyphs = glyph_count(w->DrawList) - visible_characters("Открыть файлНастройкиО программе") -
                                     (c.saved ? visible_characters("Открыть запись") : 0);
            const bool shortened = label_glyphs != visible_characters(c.status);

            for (size_t i = 0; i < buttons.size(); ++i) {
                SCOPED_TRACE(labels[i]);
                EXPECT_GE(buttons[i].Min.x, 0);
                EXPECT_GE(buttons[i].Min.y, 0);
                EXPECT_LE(buttons[i].Max.x, float(size.width));
                EXPECT_LE(buttons[i].Max.y, float(size.height));
                frame(window, {buttons[i].GetCenter()});
                ImGui::SetCurrentContext(window.context());
                EXPECT_EQ(GImGui->HoveredId, w->GetID(labels[i])) << "the pointer there reaches the button";
            }

            // Over the status: the whole text (or the saved file's path) in a tooltip inside
            // the window, or none when the label already shows all of it.
            for (int i = 0; i < 3; ++i) frame(window, {text.GetCenter()});
            ImGui::SetCurrentContext(window.context());
            const ImGuiWindow* tip = shown_tooltip();
            const std::string full = c.saved ? saved_path : c.status;
            if (!c.saved && !shortened) {
                EXPECT_EQ(tip, nullptr) << "the label shows all of it";
            } else {
                ASSERT_NE(tip, nullptr);
                EXPECT_EQ(glyph_count(tip->DrawList), visible_characters(full));
                EXPECT_GE(tip->Pos.x, 0);
                EXPECT_GE(tip->Pos.y, 0);
                EXPECT_LE(tip->Pos.x + tip->Size.x, float(size.width));
                EXPECT_LE(tip->Pos.y + tip->Size.y, float(size.height));
            }
            // Only one line fits above the buttons in the smaller windows, all lines in the tall one.
            EXPECT_EQ(shortened, size.width < c.one_line_from && size.height < 600);
            if (shortened) {
                EXPECT_LT(text.GetHeight(), 2 * ImGui::GetFontSize()) << "one line above the buttons at this size";
            }
            bed.state->last_recording.reset();
        }
    }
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
        // A status too long for the window, shortened, with the pointer over it.
        HeadlessWindow window(textures, kWidth, kHeight, dark);
        bed.state->status = "Не удалось переименовать запись: Отказано в доступе. (код Windows 5). Запись осталась в "
                            "«C:\\Users\\Пользователь\\Desktop\\Запись-1234567890123.part.mp4»";
        for (int i = 0; i < 3; ++i) frame(window, {ImVec2(kWidth / 2.0f, 193)});
        const std::string name = std::string("main-window-") + (dark ? "dark" : "light") + "-long-status.png";
        EXPECT_TRUE(test::write_png_file((*dir / name).string(), window.render()));
    }
}

}  // namespace
}  // namespace zelmot
