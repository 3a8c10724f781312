#include <gtest/gtest.h>

#include <windows.h>

#include <imgui.h>

#include <atomic>
#include <thread>

#include "host/gui_host_win.h"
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

}  // namespace
}  // namespace zelmot
