// What the main window shows, decided from the application's state without drawing: the
// capture buttons' texts, icons and enabled states, and when the window is drawn at all.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zelmot {

// The recording as the main window sees it.
struct RecordingView {
    bool stop_requested = false;
    // Time since "Начать запись"; none while the panel waits for it.
    std::optional<std::chrono::steady_clock::duration> elapsed;
};

struct CaptureButtonView {
    std::string text;
    std::string_view icon;
    bool enabled = true;
    bool operator==(const CaptureButtonView&) const = default;
};

// "Стоп  mm:ss" with two blanks; minutes keep growing past 99.
std::string recording_stop_text(std::chrono::steady_clock::duration elapsed);

CaptureButtonView screenshot_button_view(bool recording_exists);
CaptureButtonView video_button_view(const std::optional<RecordingView>& recording);

// The window is drawn only while its native window is visible and neither the application
// nor a pending capture has hidden it.
inline bool main_window_drawn(bool native_visible, bool hidden_by_app, bool capture_pending) {
    return native_visible && !hidden_by_app && !capture_pending;
}

// Hovering the status shows the saved recording's path after a recording was saved.
bool status_shows_recording_path(std::string_view status, bool have_last_recording);

}  // namespace zelmot
