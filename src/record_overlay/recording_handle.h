// A recording as the application holds it: what it asks for, the handle it keeps while the
// recording runs and the one outcome the recording ends with. The win layer implements the
// handle (recording_win); tests use fakes.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.h"
#include "capture/screen_grab.h"

namespace zelmot {

struct RecordingSaved {
    std::filesystem::path path;
};
struct RecordingCancelled {};
struct RecordingFailed {
    std::string text;
    // The finished video the failure left under its part name, which the text names.
    std::optional<std::filesystem::path> kept;
};
using RecordingOutcome = std::variant<RecordingSaved, RecordingCancelled, RecordingFailed>;

// A recording from the region's selection until its outcome; dropping it sets the stop
// request, joins the worker and destroys the recording panel.
class RecordingHandle {
public:
    virtual ~RecordingHandle() = default;
    virtual RecvResult<RecordingOutcome> poll_outcome() = 0;
    // Stops the recording and waits until its worker has finished the file: the outcome, or
    // closed when the worker sent none.
    virtual RecvResult<RecordingOutcome> finish() = 0;
    virtual void request_stop() = 0;
    virtual bool stop_requested() const = 0;
    // Set once the user pressed "Начать запись".
    virtual std::optional<std::chrono::steady_clock::time_point> start_time() const = 0;
};

struct RecordingRequest {
    ScreenRect region;  // virtual-desktop pixels
    std::filesystem::path output;
    bool show_cursor = true;
    ClickHighlight click_ring;  // `on` and `color`; the point is filled per click
};

}  // namespace zelmot
