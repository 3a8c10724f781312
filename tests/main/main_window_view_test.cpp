/*
 * Checks the functions that turn recording and window state into the texts, icons and flags the
 * main window shows. Each function gets plain values and only its return value is compared, so no
 * window is opened. Tables drive the button and clock cases, single expectations the others. The
 * tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include "main/main_window_view.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

TEST(MainWindowView, VideoButtonFollowsTheRecordingState) {
    struct Case {
        const char* name;
        // Two levels of absence: an empty outer optional means no recording, an empty time inside
        // RecordingView means the panel is open but recording has not begun.
        std::optional<RecordingView> recording;
        CaptureButtonView video;
        bool screenshot_enabled;
    };
    // A requested stop outranks both the clock and a missing start time. Fractions are cut, not
    // rounded: 1999ms shows 00:01.
    const Case cases[] = {
        {"no recording", std::nullopt, {"Видео области", "icon-action-video"}, true},
        {"panel waits for its start", RecordingView{false, std::nullopt}, {"Отменить запись", "icon-action-stop"},
         false},
        {"just started", RecordingView{false, 0s}, {"Стоп  00:00", "icon-action-stop"}, false},
        {"one second", RecordingView{false, 1999ms}, {"Стоп  00:01", "icon-action-stop"}, false},
        {"65 seconds", RecordingView{false, 65s}, {"Стоп  01:05", "icon-action-stop"}, false},
        {"stop requested wins over the clock", RecordingView{true, 65s}, {"Сохранение…", "icon-action-stop"}, false},
        {"stop requested before the start", RecordingView{true, std::nullopt}, {"Сохранение…", "icon-action-stop"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(video_button_view(c.recording), c.video);
        const CaptureButtonView shot = screenshot_button_view(c.recording.has_value());
        EXPECT_EQ(shot.text, "Скриншот области");
        EXPECT_EQ(shot.icon, "icon-action-screenshot");
        EXPECT_EQ(shot.enabled, c.screenshot_enabled);
    }
}

TEST(MainWindowView, StopTextKeepsTwoDigitsAndGrowsPastAnHour) {
    struct Case {
        std::chrono::steady_clock::duration elapsed;
        const char* text;
    };
    // Minutes never roll over into hours, so 6000s is 100:00. A negative time is held at zero.
    const Case cases[] = {
        {59s, "Стоп  00:59"},  {60s, "Стоп  01:00"},   {3599s, "Стоп  59:59"},
        {6000s, "Стоп  100:00"}, {-3s, "Стоп  00:00"}, {999ms, "Стоп  00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(recording_stop_text(c.elapsed), c.text);
}

// Each false row changes one argument of the true row, so every condition is tested alone.
TEST(MainWindowView, DrawnOnlyWhileVisibleAndNotHidden) {
    EXPECT_TRUE(main_window_drawn(true, false, false));
    EXPECT_FALSE(main_window_drawn(false, false, false));
    EXPECT_FALSE(main_window_drawn(true, true, false));
    EXPECT_FALSE(main_window_drawn(true, false, true));
}

TEST(MainWindowView, RecordingPathOnHoverOnlyAfterASavedRecording) {
    EXPECT_TRUE(status_shows_recording_path("Видео сохранено: C:/x.mp4", true));
    EXPECT_FALSE(status_shows_recording_path("Видео сохранено: C:/x.mp4", false));
    EXPECT_FALSE(status_shows_recording_path("Готов к работе", true));
    EXPECT_FALSE(status_shows_recording_path("", true));
}

}  // namespace
}  // namespace zelmot
