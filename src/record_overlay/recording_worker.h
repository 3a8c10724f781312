// The recording worker: waits for "Начать запись", then grabs the region about 30 times a
// second and hands each frame to the video writer, and finally reports one outcome. It is
// written over small seams (clock, sleeper, frame grabber, video sink, file operations), so
// the whole loop runs natively with a fake clock; recording_win binds the real ones. The
// region and the last click are read from the records shared with the panel.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/channel.h"
#include "base/repaint.h"
#include "capture/screen_grab.h"
#include "record_overlay/recording_handle.h"
#include "record_overlay/recording_shared.h"

namespace zelmot {

inline constexpr std::chrono::milliseconds kRecordingStartPoll{40};
inline constexpr std::chrono::nanoseconds kRecordingFramePeriod{33'333'333};  // 30 frames a second
inline constexpr std::chrono::milliseconds kClickRingLifetime{380};
inline constexpr const char* kEncodeErrorPrefix = "Ошибка кодирования MP4: ";

class RecordingClock {
public:
    virtual ~RecordingClock() = default;
    virtual MonotonicInstant now() = 0;
};

class RecordingSleeper {
public:
    virtual ~RecordingSleeper() = default;
    virtual void sleep_for(std::chrono::nanoseconds span) = 0;
};

// Grabs the screen into a picture of the video size, fixed when it is made.
class FrameGrabber {
public:
    virtual ~FrameGrabber() = default;
    // The pixels (blue, green, red, ignored; valid until the next grab), or the grab's text.
    virtual std::expected<std::span<const uint8_t>, std::string> grab(const ScreenRect& source, bool show_cursor,
                                                                      const ClickHighlight& ring) = 0;
};

// The open video file. Errors are the system's text, without a prefix.
class VideoSink {
public:
    virtual ~VideoSink() = default;
    virtual std::expected<void, std::string> write_frame(std::span<const uint8_t> pixels, int64_t sample_time) = 0;
    // Completes the file; the sink is done with afterwards, whatever the result.
    virtual std::expected<void, std::string> finish() = 0;
};

// What the recording holds while it runs; dropping it releases it.
class MediaSession {
public:
    virtual ~MediaSession() = default;
};

// The encoder's platform, called on the worker thread. Error texts carry no prefix.
class RecordingMedia {
public:
    virtual ~RecordingMedia() = default;
    // Waits for the next desktop composition.
    virtual void wait_for_composition() = 0;
    // COM and Media Foundation for this thread, undone when the session is dropped.
    virtual std::expected<std::unique_ptr<MediaSession>, std::string> start() = 0;
    virtual std::expected<std::unique_ptr<FrameGrabber>, std::string> create_grabber(const ScreenRect& region) = 0;
    virtual std::expected<std::unique_ptr<VideoSink>, std::string> create_sink(const std::filesystem::path& path,
                                                                               int32_t width, int32_t height) = 0;
};

// Errors are the system's text.
class RecordingFiles {
public:
    virtual ~RecordingFiles() = default;
    // Makes the finished file's contents durable, so that a power cut after the move never
    // leaves a short video under its name.
    virtual std::expected<void, std::string> flush(const std::filesystem::path& path) = 0;
    // Moves it over a file of that name.
    virtual std::expected<void, std::string> move_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to) = 0;
    // Removes the file when it exists; errors are ignored.
    virtual void remove(const std::filesystem::path& path) = 0;
};

struct RecordingSeams {
    RecordingClock& clock;
    RecordingSleeper& sleeper;
    RecordingMedia& media;
    RecordingFiles& files;
};

// What start_recording hands the worker; the worker owns all of it.
struct RecordingWorkerInputs {
    Receiver<RecordingStart> start_rx;
    Sender<RecordingOutcome> result_tx;
    std::filesystem::path path;  // the final file
    std::shared_ptr<RecordingControl> control;
    std::shared_ptr<RecordingPanelState> panel_state;
    std::optional<RecordingClickRing> click;  // present while click highlighting is on
    bool show_cursor = true;
    RepaintHandle repaint;
};

// The file while it is written: the final name with "mp4" replaced by "part.mp4".
std::filesystem::path recording_part_path(const std::filesystem::path& final_path);

// The ring of a frame taken at `now`: on at the last click while it is younger than 380 ms.
ClickHighlight click_ring_at(const std::optional<MouseClick>& click, uint32_t color, MonotonicInstant now);

// The sleep after a frame that began `began` after the clock's start, with the clock read
// `ended` after its start once the frame was written: the rest of the period, nothing when the
// frame took the whole period or longer, the whole period when the clock went backwards.
std::chrono::nanoseconds frame_sleep(std::chrono::nanoseconds began, std::chrono::nanoseconds ended);

// The frame loop from the start to the finished file at `part_path`. The error text is the
// user-facing one.
std::expected<void, std::string> encode_recording(const ScreenRect& start_region, RecordingPanelState& panel_state,
                                                  const std::filesystem::path& part_path, bool show_cursor,
                                                  const std::optional<RecordingClickRing>& click,
                                                  const RecordingControl& control, const RecordingSeams& seams);

// The thread body: sends exactly one outcome (unless nobody listens), then asks for a repaint.
void run_recording_thread(RecordingWorkerInputs inputs, const RecordingSeams& seams);

}  // namespace zelmot
