// The recording panel window "ZelmotikRecording": a topmost, non-activating tool window cut
// down by its region to a red frame around the recorded area and a bar of three pills;
// the low-level mouse hook that notes clicks for the click rings; and the GDI painters of
// the pills. Everything here runs on the main thread, in its message loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "base/channel.h"
#include "base/unique_handles_win.h"
#include "icons/icon_set.h"
#include "record_overlay/recording_panel.h"
#include "record_overlay/recording_shared.h"

namespace zelmot {

inline constexpr wchar_t kRecordingPanelClass[] = L"ZelmotikRecording";
inline constexpr wchar_t kRecordingPanelTitle[] = L"Запись экрана";
inline constexpr UINT_PTR kRecordingPanelTimer = 1;
inline constexpr UINT kRecordingPanelTimerMs = 125;

// The panel window's own record, kept in the window's user data; the window procedure only
// borrows it, its guard owns it.
struct RecordingPanelWindow {
    Sender<RecordingStart> start_sender;
    std::shared_ptr<RecordingPanelState> panel_state;
    std::shared_ptr<RecordingControl> control;
    std::shared_ptr<RecordingStatus> status;
    std::shared_ptr<LastClick> last_click;  // until it is handed to the hook; none without rings
    COLORREF ring_color = 0;
    UniqueHook hook;
    uint64_t shown_seconds = 0;  // what the elapsed label last showed
    PanelPointer pointer;        // the drag and the pill held down
    std::optional<PanelPlacement> placed;  // where the window is, once it has been placed
};

// The open panel: its record, its window and whether buffered painting was initialised.
// Dropping it destroys the window, ends buffered painting and frees the record.
class RecordingPanelGuard {
public:
    RecordingPanelGuard() = default;
    RecordingPanelGuard(RecordingPanelGuard&& other) noexcept;
    RecordingPanelGuard& operator=(RecordingPanelGuard&& other) noexcept;
    RecordingPanelGuard(const RecordingPanelGuard&) = delete;
    RecordingPanelGuard& operator=(const RecordingPanelGuard&) = delete;
    ~RecordingPanelGuard() { release(); }

    HWND window() const { return window_.get(); }
    // Takes the mouse hook down, so that nothing can stall the desktop's mouse while the
    // main thread waits for the worker.
    void remove_hook();
    void release();

    friend std::expected<RecordingPanelGuard, std::string> open_recording_panel(
        std::unique_ptr<RecordingPanelWindow> record);

private:
    std::unique_ptr<RecordingPanelWindow> record_;
    UniqueWindow window_;
    bool buffered_paint_ = false;
};

// Creates and shows the panel over the record's region (steps of `start_recording` that
// concern the window). The error is "Не удалось открыть панель записи".
std::expected<RecordingPanelGuard, std::string> open_recording_panel(std::unique_ptr<RecordingPanelWindow> record);

LRESULT CALLBACK handle_mouse_hook_event(int code, WPARAM wparam, LPARAM lparam);

// The main thread's click target while the hook is installed.
void set_click_target(std::shared_ptr<LastClick> last_click);
std::shared_ptr<LastClick> take_click_target();
void record_mouse_click(POINT point);

// Shapes the window to the ring and the pills, moves it topmost over the layout and
// invalidates what that changed in it (all of it the first time).
void place_recording_panel(HWND window, const ScreenRect& region);

void paint_panel_pill(HDC dc, const Rect& rect, COLORREF color, bool pressed);
void paint_panel_icon(HDC dc, int32_t centre_x, int32_t centre_y, const IconAsset& icon);
void paint_panel_grip(HDC dc, const Rect& grip);

}  // namespace zelmot
