// The records one video capture shares between the recording panel and the mouse hook on
// the main thread and the recording worker on its own thread. Each is held through a
// shared_ptr by every party that uses it and freed when the last one lets go.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "base/shared_flag.h"
#include "base/geometry.h"

namespace zelmot {

using MonotonicInstant = std::chrono::steady_clock::time_point;

// The stop request: set by the panel's buttons, a close of the panel, the video command
// and the release of the recording; read by the worker before the start and after every
// frame.
struct RecordingControl {
    std::atomic<bool> stop{false};

    void request_stop() { stop.store(true, std::memory_order_relaxed); }
    bool stop_requested() const { return stop.load(std::memory_order_relaxed); }
};

// Set once by the panel when the user presses "Начать запись"; read on the main thread.
struct RecordingStatus {
    WriteOnce<MonotonicInstant> started_at;
};

// The region to record, replaced by the panel while the user moves or resizes the frame.
// The worker copies it before every frame; neither side holds the lock for more than a copy
// or a replacement, so the panel's painting never holds up a frame.
struct RecordingPanelState {
    std::mutex mutex;
    ScreenRect region;

    ScreenRect copy_region() {
        std::lock_guard lock(mutex);
        return region;
    }
    void set_region(const ScreenRect& next) {
        std::lock_guard lock(mutex);
        region = next;
    }
};

struct MouseClick {
    int32_t x = 0;  // virtual-desktop pixels
    int32_t y = 0;
    MonotonicInstant at;  // when the button went down
};

// The last mouse press, written by the hook, read by the worker before every frame. It
// exists only while click highlighting is on.
struct LastClick {
    std::mutex mutex;
    std::optional<MouseClick> click;

    std::optional<MouseClick> copy() {
        std::lock_guard lock(mutex);
        return click;
    }
    void store(const MouseClick& next) {
        std::lock_guard lock(mutex);
        click = next;
    }
};

// The one message of the start channel: the region when "Начать запись" was pressed,
// already even in width and height.
struct RecordingStart {
    ScreenRect region;
};

// The click ring of a recording: the shared last click and the ring's colour (COLORREF).
struct RecordingClickRing {
    std::shared_ptr<LastClick> last_click;
    uint32_t color = 0;
};

}  // namespace zelmot
