/*
 * Turns the recording's state into button texts, icons and enabled flags, without drawing or
 * keeping anything between calls.
 */
#include "main/main_window_view.h"

#include <fmt/format.h>

namespace zelmot {
namespace {

constexpr std::string_view kScreenshotIcon = "icon-action-screenshot";
constexpr std::string_view kVideoIcon = "icon-action-video";
constexpr std::string_view kStopIcon = "icon-action-stop";
// status_shows_recording_path recognises a saved recording by this start of the status text, so
// the message and the prefix must change together.
constexpr std::string_view kRecordingSavedPrefix = "Видео сохранено";

}  // namespace

std::string recording_stop_text(std::chrono::steady_clock::duration elapsed) {
    // Fractions are cut off: 65.9 s gives 65 and "01:05", and 6000 s gives "100:00".
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (seconds < 0) seconds = 0;  // a clock read before the start time
    return fmt::format("Стоп  {:02}:{:02}", seconds / 60, seconds % 60);
}

CaptureButtonView screenshot_button_view(bool recording_exists) {
    return {"Скриншот области", kScreenshotIcon, !recording_exists};
}

CaptureButtonView video_button_view(const std::optional<RecordingView>& recording) {
    if (!recording) return {"Видео области", kVideoIcon, true};
    // Tested before the elapsed time, so a requested stop replaces the running clock.
    if (recording->stop_requested) return {"Сохранение…", kStopIcon, true};
    if (!recording->elapsed) return {"Отменить запись", kStopIcon, true};
    return {recording_stop_text(*recording->elapsed), kStopIcon, true};
}

bool status_shows_recording_path(std::string_view status, bool have_last_recording) {
    return have_last_recording && status.starts_with(kRecordingSavedPrefix);
}

}  // namespace zelmot
