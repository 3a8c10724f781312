// Recording under the test bed's Wine: the per-frame work (grab plus write) of a whole-screen
// region against the 33.3 ms frame period, and the frame rate a 5 s recording achieves with
// the real clock, timer, grab and writer. Prints one line per measurement.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "record_overlay/mp4_writer_win.h"
#include "capture/screen_capture_win.h"
#include "record_overlay/recording_win.h"
#include "record_overlay/recording_panel.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelmot::ScreenRect;

constexpr int kFrames = 90;
constexpr double kPeriodMs = 1000.0 / 30.0;
constexpr auto kRecordingSpan = std::chrono::seconds(5);

int fail(const char* step, const std::string& text) {
    std::fprintf(stderr, "recording_timing: %s: %s\n", step, text.c_str());
    return 1;
}

int per_frame_work(const ScreenRect& region, const std::filesystem::path& file) {
    auto guard = zelmot::start_media_foundation();
    if (!guard) return fail("Media Foundation", guard.error().text);
    auto surface = zelmot::create_capture_surface(region);
    if (!surface) return fail("surface", surface.error());
    auto writer = zelmot::create_mp4_writer(file, region.width, region.height);
    if (!writer) return fail("writer", writer.error().text);
    std::vector<double> grab_ms, write_ms;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        const Clock::time_point start = Clock::now();
        auto pixels = zelmot::grab_screen_into(*surface, region, true, {});
        const Clock::time_point grabbed = Clock::now();
        if (!pixels) return fail("grab", pixels.error());
        const int64_t sample = std::chrono::duration_cast<std::chrono::nanoseconds>(start - t0).count() / 100;
        auto written = zelmot::write_video_frame(*writer, *pixels, sample);
        if (!written) return fail("write", written.error().text);
        grab_ms.push_back(std::chrono::duration<double, std::milli>(grabbed - start).count());
        write_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - grabbed).count());
    }
    auto finished = zelmot::finish_mp4_writer(std::move(*writer));
    if (!finished) return fail("finish", finished.error().text);

    std::vector<double> total(grab_ms.size());
    for (size_t i = 0; i < total.size(); ++i) total[i] = grab_ms[i] + write_ms[i];
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / double(v.size());
    };
    const size_t over = size_t(std::count_if(total.begin(), total.end(), [](double ms) { return ms > kPeriodMs; }));
    std::printf("region %dx%d, %d frames back to back\n", region.width, region.height, kFrames);
    std::printf("grab               mean %8.3f ms  worst %8.3f ms\n", mean(grab_ms),
                *std::max_element(grab_ms.begin(), grab_ms.end()));
    std::printf("write              mean %8.3f ms  worst %8.3f ms\n", mean(write_ms),
                *std::max_element(write_ms.begin(), write_ms.end()));
    std::printf("grab + write       mean %8.3f ms  worst %8.3f ms  (period %.3f ms, %zu of %d frames over)\n",
                mean(total), *std::max_element(total.begin(), total.end()), kPeriodMs, over, kFrames);
    return 0;
}

// The real media with a count of the frames the sink was given.
class CountingMedia final : public zelmot::RecordingMedia {
public:
    std::atomic<int> frames{0};
    void wait_for_composition() override { real_.wait_for_composition(); }
    std::expected<std::unique_ptr<zelmot::MediaSession>, std::string> start() override { return real_.start(); }
    std::expected<std::unique_ptr<zelmot::FrameGrabber>, std::string> create_grabber(const ScreenRect& r) override {
        return real_.create_grabber(r);
    }
    std::expected<std::unique_ptr<zelmot::VideoSink>, std::string> create_sink(const std::filesystem::path& path,
                                                                               int32_t width,
                                                                               int32_t height) override {
        auto sink = real_.create_sink(path, width, height);
        if (!sink) return sink;
        return std::make_unique<Counting>(std::move(*sink), frames);
    }

private:
    class Counting final : public zelmot::VideoSink {
    public:
        Counting(std::unique_ptr<zelmot::VideoSink> inner, std::atomic<int>& frames)
            : inner_(std::move(inner)), frames_(frames) {}
        std::expected<void, std::string> write_frame(std::span<const uint8_t> pixels, int64_t time) override {
            ++frames_;
            return inner_->write_frame(pixels, time);
        }
        std::expected<void, std::string> finish() override { return inner_->finish(); }

    private:
        std::unique_ptr<zelmot::VideoSink> inner_;
        std::atomic<int>& frames_;
    };
    zelmot::SystemRecordingMedia real_;
};

int achieved_frame_rate(const ScreenRect& region, const std::filesystem::path& file) {
    zelmot::SystemRecordingClock clock;
    zelmot::TimerSleeper sleeper;
    CountingMedia media;
    zelmot::SystemRecordingFiles files;
    zelmot::RecordingPanelState panel;
    panel.region = region;
    zelmot::RecordingControl control;
    std::thread stopper([&] {
        std::this_thread::sleep_for(kRecordingSpan);
        control.request_stop();
    });
    const Clock::time_point start = Clock::now();
    auto done = zelmot::encode_recording(region, panel, file, true, std::nullopt, control,
                                         zelmot::RecordingSeams{clock, sleeper, media, files});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stopper.join();
    if (!done) return fail("recording", done.error());
    std::printf("5 s recording      %d frames in %.3f s: %.2f frames a second (aim 30)\n", media.frames.load(),
                seconds, double(media.frames.load()) / seconds);
    return 0;
}

}  // namespace

int main() {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const ScreenRect region = zelmot::even_region(zelmot::get_virtual_screen_rect());
    const std::filesystem::path folder = zelmot::temp_folder();
    const std::filesystem::path file = folder / "zelmot-recording-bench.mp4";
    int rc = per_frame_work(region, file);
    if (rc == 0) rc = achieved_frame_rate(region, file);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return rc;
}
