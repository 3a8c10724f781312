#include <gtest/gtest.h>

#include <windows.h>

#include <imgui.h>

#include <atomic>
#include <filesystem>
#include <vector>
#include <thread>

#include "base/platform.h"
#include "host/font_atlas.h"
#include "host/gui_host_win.h"
#include "host/host_fonts_win.h"
#include "host/host_renderer_win.h"
#include "base/text_encoding.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

bool window_exists(const char* title) {
    return FindWindowW(nullptr, utf8_to_utf16_lossy(title).c_str()) != nullptr;
}

// Drives the host through a short script, one step per frame of the root window.
class ScriptedApp final : public HostedApp {
public:
    int frames = 0;
    int second_frames = 0;
    bool second_seen_open = false;
    bool second_gone_after = false;
    int idle_frames = -1;  // frames between the wait's start and the worker's repaint
    std::atomic<bool> worker_fired{false};
    std::thread worker;

    ~ScriptedApp() override {
        if (worker.joinable()) worker.join();
    }

    void frame(GuiHost& host, NativeWindow) override {
        ++frames;
        if (phase_ == 0) {
            // Ask for a second window for a few frames.
            ViewportSpec window_options;
            window_options.id = "second";
            window_options.title = "Второе окно";
            window_options.inner_size = {200, 100};
            window_options.min_inner_size = {100, 50};
            host.show_viewport(window_options, [this](ViewportFrame& f) {
                ++second_frames;
                EXPECT_NE(f.native_window(), nullptr);
                EXPECT_GT(f.pixels_per_point(), 0.0f);
                ImGui::TextUnformatted("Кириллица — «текст»");
            });
            if (second_frames >= 2) {
                second_seen_open = window_exists("Второе окно");
                phase_ = 1;
            }
            host.repaint_handle().repaint();
        } else if (phase_ == 1) {
            // Not asked for any more: closed after that frame.
            phase_ = 2;
            host.repaint_handle().repaint();
        } else if (phase_ == 2) {
            second_gone_after = !window_exists("Второе окно");
            // Nothing asks for frames now but a worker, later, from its own thread.
            idle_start_ = frames;
            RepaintHandle repaint = host.repaint_handle();
            worker = std::thread([this, repaint] {
                std::this_thread::sleep_for(300ms);
                worker_fired = true;
                repaint.repaint_after(20ms);
            });
            phase_ = 3;
        } else if (phase_ == 3) {
            if (worker_fired) {
                idle_frames = frames - idle_start_ - 1;
                phase_ = 4;
                host.close_root();
            }
        }
    }
    void draw_root(ViewportFrame&) override { ImGui::TextUnformatted("root"); }

private:
    int phase_ = 0;
    int idle_start_ = 0;
};

// The app is kept past the loop (behind a holder the loop owns) to look at what it saw.
TEST(WindowHost, SecondaryWindowsLiveWhileAskedForAndTheLoopSleepsUntilAsked) {
    ScriptedApp* seen = nullptr;
    std::unique_ptr<ScriptedApp> keep;
    struct Holder final : HostedApp {
        ScriptedApp* inner;
        explicit Holder(ScriptedApp* a) : inner(a) {}
        void frame(GuiHost& host, NativeWindow root) override { inner->frame(host, root); }
        void draw_root(ViewportFrame& f) override { inner->draw_root(f); }
    };
    keep = std::make_unique<ScriptedApp>();
    seen = keep.get();
    RootWindowOptions options;
    options.title = "Zelmot host test";
    options.inner_size = {300, 200};
    options.min_inner_size = {200, 100};
    auto result = run_window_host(options, [&](GuiHost&, NativeWindow) -> std::unique_ptr<HostedApp> {
        return std::make_unique<Holder>(seen);
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(seen->second_seen_open);
    EXPECT_TRUE(seen->second_gone_after);
    // While nothing asked, the loop slept: no frames but the few that input-like messages
    // of the window manager may cause.
    EXPECT_GE(seen->idle_frames, 0);
    EXPECT_LE(seen->idle_frames, 3);
    EXPECT_FALSE(window_exists("Zelmot host test"));
}

uintmax_t font_file_size(const char* name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(*env_path("WINDIR") / "Fonts" / name, ec);
    return ec ? 0 : size;
}

// One of the kit's faces as an atlas holds it (read while the atlas lives).
struct FaceSeen {
    const char* name = "";
    float points = 0;
    const char* file = "";
    bool present = false;
    float font_size = 0, scale = 0;
    uintmax_t data_size = 0;
    bool cyrillic = false, em_dash = false;
    float z_advance = 0;  // per pixel of size
};

std::vector<FaceSeen> faces_of(const KitFonts& fonts) {
    struct Face {
        const char* name;
        ImFont* font;
        float points;
        const char* file;
    } faces[] = {
        {"body", fonts.body, look::kBodyTextSize, "segoeui.ttf"},
        {"pill", fonts.pill, look::kPillTextSize, "segoeui.ttf"},
        {"label", fonts.label, look::kButtonLabelSize, "segoeui.ttf"},
        {"card title", fonts.title, look::kCardTitleSize, "segoeui.ttf"},
        {"product name", fonts.product_name, look::kMainProductNameSize, "segoeui.ttf"},
        {"about title", fonts.about_title, look::kAboutProductNameSize, "segoeuib.ttf"},
    };
    std::vector<FaceSeen> seen;
    for (const Face& f : faces) {
        FaceSeen s;
        s.name = f.name, s.points = f.points, s.file = f.file;
        if (f.font && f.font->ConfigData) {
            s.present = true;
            s.font_size = f.font->FontSize;
            s.scale = f.font->Scale;
            s.data_size = uintmax_t(f.font->ConfigData->FontDataSize);
            s.cyrillic = f.font->FindGlyphNoFallback(0x0416) != nullptr;  // Ж
            s.em_dash = f.font->FindGlyphNoFallback(0x2014) != nullptr;
            s.z_advance = f.font->FindGlyph('Z')->AdvanceX / f.font->FontSize;
        }
        seen.push_back(s);
    }
    return seen;
}

// Each of the kit's faces is in the atlas, baked for the window's DPI at its own size in
// points; the about title comes from the bold file (the test bed's DejaVu Sans Bold).
void expect_kit_faces(const std::vector<FaceSeen>& faces, float ppp) {
    for (const FaceSeen& f : faces) {
        ASSERT_TRUE(f.present) << f.name;
        EXPECT_FLOAT_EQ(f.font_size, f.points * ppp) << f.name;
        EXPECT_FLOAT_EQ(f.scale, 1.0f / ppp) << f.name;
        EXPECT_EQ(f.data_size, font_file_size(f.file)) << f.name << " from " << f.file;
        EXPECT_TRUE(f.cyrillic) << f.name;
        EXPECT_TRUE(f.em_dash) << f.name;
    }
    // Bold is wider than regular, per pixel of size.
    EXPECT_GT(faces.back().z_advance, faces.front().z_advance * 1.03f);
}

// What a window of the real host sees of its atlas during one of its frames.
struct AtlasSeen {
    float ppp = 0;
    float font_size = 0;  // the current font's size in points
    ImFontAtlas* atlas = nullptr;
    bool body_is_default = false;
    std::vector<FaceSeen> faces;
};

AtlasSeen look_at_atlas(ViewportFrame& frame) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return {frame.pixels_per_point(), ImGui::GetFontSize(), atlas,
            atlas->Fonts.Size > 0 && atlas->Fonts[0] == kit_fonts().body, faces_of(kit_fonts())};
}

// The root and a secondary window, drawn by the real host, share one atlas of the kit's faces.
TEST(WindowHost, WindowsDrawWithTheKitsFacesAtTheirSizes) {
    ASSERT_GT(font_file_size("segoeui.ttf"), 0u);
    ASSERT_GT(font_file_size("segoeuib.ttf"), 0u) << "the test bed installs a bold face";
    struct App final : HostedApp {
        std::optional<AtlasSeen> root, second;
        void frame(GuiHost& host, NativeWindow) override {
            ViewportSpec options;
            options.id = "fonts";
            options.title = "Шрифты";
            options.inner_size = {200, 100};
            options.min_inner_size = {100, 50};
            host.show_viewport(options, [this](ViewportFrame& f) { second = look_at_atlas(f); });
            if (root && second) {
                host.close_root();
            } else {
                host.repaint_handle().repaint();
            }
        }
        void draw_root(ViewportFrame& f) override { root = look_at_atlas(f); }
    };
    App* app = nullptr;
    struct Holder final : HostedApp {
        App* inner;
        explicit Holder(App* a) : inner(a) {}
        void frame(GuiHost& host, NativeWindow root) override { inner->frame(host, root); }
        void draw_root(ViewportFrame& f) override { inner->draw_root(f); }
    };
    auto keep = std::make_unique<App>();
    app = keep.get();
    RootWindowOptions options;
    options.title = "Zelmot fonts test";
    options.inner_size = {300, 200};
    options.min_inner_size = {200, 100};
    auto result = run_window_host(options, [&](GuiHost&, NativeWindow) -> std::unique_ptr<HostedApp> {
        return std::make_unique<Holder>(app);
    });
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(app->root && app->second);
    for (const AtlasSeen* seen : {&*app->root, &*app->second}) {
        expect_kit_faces(seen->faces, seen->ppp);
        EXPECT_TRUE(seen->body_is_default);
        EXPECT_FLOAT_EQ(seen->font_size, look::kBodyTextSize);
    }
    EXPECT_EQ(app->root->atlas, app->second->atlas) << "one atlas per DPI";
}

// Monitors of other DPIs get atlases of their own, with the same faces baked for them.
TEST(WindowHost, EveryDpiGetsTheKitsFaces) {
    Renderer renderer;
    ASSERT_TRUE(renderer.create());
    FontAtlases atlases(renderer);
    for (UINT dpi : {96u, 120u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        ImFontAtlas* atlas = atlases.atlas_for(dpi);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlases.atlas_for(dpi), atlas) << "baked once";
        ImGuiContext* context = ImGui::CreateContext(atlas);
        ImGui::SetCurrentContext(context);
        expect_kit_faces(faces_of(kit_fonts()), float(dpi) / 96.0f);
        EXPECT_NE(atlas->TexID, nullptr);
        ImGui::DestroyContext(context);
    }
}

// The session's end as the system sends it, from outside the program's thread, to every
// top-level window: the query is answered yes, and the end reaches the application once, from
// the root window, before the message returns. A frame that lets such a message in leaves it.
TEST(WindowHost, TheSessionsEndReachesTheApplicationFromTheRootOutsideAFrame) {
    struct App final : HostedApp {
        std::atomic<HWND> root{nullptr}, second{nullptr};
        std::atomic<int> ends{0};
        std::atomic<bool> in_end{false};
        NativeWindow ended_root = nullptr;
        std::atomic<bool> done{false};
        RepaintHandle repaint;
        bool sent_in_frame = false;
        void frame(GuiHost& host, NativeWindow root_window) override {
            ViewportSpec options;
            options.id = "second";
            options.title = "Второе окно";
            options.inner_size = {200, 100};
            options.min_inner_size = {100, 50};
            host.show_viewport(options, [this](ViewportFrame& f) { second = HWND(f.native_window()); });
            root = HWND(root_window);
            if (!sent_in_frame) {
                sent_in_frame = true;
                SendMessageW(HWND(root_window), WM_ENDSESSION, TRUE, 0);  // comes back at once
            }
            if (done) host.close_root();
        }
        void draw_root(ViewportFrame&) override {}
        void end_session(GuiHost&, NativeWindow root_window) override {
            in_end = true;
            ended_root = root_window;
            std::this_thread::sleep_for(200ms);  // the work the system waits for
            ++ends;
            in_end = false;
        }
    };
    struct Holder final : HostedApp {
        App* inner;
        explicit Holder(App* a) : inner(a) {}
        void frame(GuiHost& host, NativeWindow root) override { inner->frame(host, root); }
        void draw_root(ViewportFrame& f) override { inner->draw_root(f); }
        void end_session(GuiHost& host, NativeWindow root) override { inner->end_session(host, root); }
    };
    auto app = std::make_unique<App>();
    struct Seen {
        LRESULT query_root = 0, query_second = 0;
        int ends_after_refused = -1, ends_after_second = -1, ends_after_root = -1;
        bool returned_during_the_work = true;
    } seen;
    std::thread system([&] {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while ((!app->root || !app->second) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
        if (app->root && app->second) {
            seen.query_root = SendMessageW(app->root, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            seen.query_second = SendMessageW(app->second, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            SendMessageW(app->root, WM_ENDSESSION, FALSE, 0);  // another program refused: no end
            seen.ends_after_refused = app->ends;
            SendMessageW(app->second, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            seen.ends_after_second = app->ends;
            SendMessageW(app->root, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            seen.ends_after_root = app->ends;
            seen.returned_during_the_work = app->in_end;
        }
        app->done = true;
        app->repaint.repaint();
    });
    RootWindowOptions options;
    options.title = "Zelmot session test";
    options.inner_size = {300, 200};
    options.min_inner_size = {200, 100};
    App* inner = app.get();
    auto result = run_window_host(options, [&](GuiHost& host, NativeWindow) -> std::unique_ptr<HostedApp> {
        inner->repaint = host.repaint_handle();
        return std::make_unique<Holder>(inner);
    });
    system.join();
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(app->sent_in_frame);
    EXPECT_EQ(seen.query_root, TRUE);
    EXPECT_EQ(seen.query_second, TRUE);
    EXPECT_EQ(seen.ends_after_refused, 0) << "an end that does not come, or one sent inside a frame, did the work";
    EXPECT_EQ(seen.ends_after_second, 0) << "a secondary window did the work";
    EXPECT_EQ(seen.ends_after_root, 1);
    EXPECT_FALSE(seen.returned_during_the_work);
    EXPECT_EQ(app->ended_root, NativeWindow(app->root.load()));
}

}  // namespace
}  // namespace zelmot
