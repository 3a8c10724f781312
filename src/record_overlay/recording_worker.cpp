#include "record_overlay/recording_worker.h"

#include <fmt/format.h>

#include <exception>
#include <string_view>
#include <utility>

#include "base/text_encoding.h"

namespace zelmot {

namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds kNoSleepAfter = std::chrono::seconds(1);
constexpr int64_t kNanosPerSampleUnit = 100;

std::string encode_error(const std::string& text) { return kEncodeErrorPrefix + text; }

// Time since `t0`, never negative (a clock that went backwards reads as no time at all).
nanoseconds since(MonotonicInstant t0, MonotonicInstant now) {
    return now > t0 ? std::chrono::duration_cast<nanoseconds>(now - t0) : nanoseconds(0);
}

// The start message, or none when the recording was stopped or the panel went away first.
std::optional<RecordingStart> wait_for_start(Receiver<RecordingStart>& start_rx, const RecordingControl& control) {
    for (;;) {
        if (control.stop_requested()) return std::nullopt;
        RecvResult<RecordingStart> got = start_rx.recv_timeout(kRecordingStartPoll);
        if (got.has_value()) return std::move(got.value);
        if (got.closed()) return std::nullopt;
    }
}

// How far the file got. Once it is finished it is a playable video, and no error path
// deletes it.
enum class PartFile { Unfinished, Finished, Moved };

constexpr const char* kInternalErrorText = "Запись прервана из-за внутренней ошибки";

// A failure after the video was finished: it stays under its part name, and the text says where.
RecordingFailed kept_as_part(std::string_view cause, const std::filesystem::path& part) {
    return RecordingFailed{fmt::format("{}. Запись осталась в «{}»", cause, path_to_display(part)), part};
}

// Everything after the start, as one outcome; `file` follows the part file's progress.
RecordingOutcome record_and_move(const RecordingWorkerInputs& inputs, const ScreenRect& start_region,
                                 const std::filesystem::path& part, const RecordingSeams& seams, PartFile& file) {
    seams.media.wait_for_composition();
    auto encoded = encode_recording(start_region, *inputs.panel_state, part, inputs.show_cursor, inputs.click,
                                    *inputs.control, seams);
    if (!encoded) {
        seams.files.remove(part);
        return RecordingFailed{std::move(encoded.error()), std::nullopt};
    }
    file = PartFile::Finished;
    if (auto flushed = seams.files.flush(part); !flushed) {
        return kept_as_part(fmt::format("Не удалось сохранить: {}", flushed.error()), part);
    }
    if (auto moved = seams.files.move_replacing(part, inputs.path); !moved) {
        return RecordingFailed{fmt::format("Не удалось переименовать запись: {}. Она сохранена как «{}»",
                                           moved.error(), path_to_display(part)),
                               part};
    }
    file = PartFile::Moved;
    return RecordingSaved{inputs.path};
}

}  // namespace

std::filesystem::path recording_part_path(const std::filesystem::path& final_path) {
    std::filesystem::path part = final_path;
    part.replace_extension("part.mp4");
    return part;
}

ClickHighlight click_ring_at(const std::optional<MouseClick>& click, uint32_t color, MonotonicInstant now) {
    ClickHighlight ring;
    ring.color = color;
    if (!click || since(click->at, now) >= kClickRingLifetime) return ring;
    ring.on = true;
    ring.x = click->x;
    ring.y = click->y;
    return ring;
}

nanoseconds frame_sleep(nanoseconds began, nanoseconds ended) {
    if (ended < began) return kRecordingFramePeriod;
    const nanoseconds work = ended - began;
    if (work >= kNoSleepAfter || work > kRecordingFramePeriod) return nanoseconds(0);
    return kRecordingFramePeriod - work;
}

std::expected<void, std::string> encode_recording(const ScreenRect& start_region, RecordingPanelState& panel_state,
                                                  const std::filesystem::path& part_path, bool show_cursor,
                                                  const std::optional<RecordingClickRing>& click,
                                                  const RecordingControl& control, const RecordingSeams& seams) {
    // Declared in the order they are made: dropped in reverse, the writer before the
    // surface before Media Foundation, on every way out.
    auto session = seams.media.start();
    if (!session) return std::unexpected(encode_error(session.error()));
    auto grabber = seams.media.create_grabber(start_region);
    if (!grabber) return std::unexpected(std::move(grabber.error()));
    auto sink = seams.media.create_sink(part_path, start_region.width(), start_region.height());
    if (!sink) return std::unexpected(encode_error(sink.error()));

    const MonotonicInstant t0 = seams.clock.now();
    for (;;) {
        const nanoseconds began = since(t0, seams.clock.now());
        const int64_t sample_time = began.count() / kNanosPerSampleUnit;
        const ScreenRect region = panel_state.copy_region();
        ClickHighlight ring;
        if (click && click->last_click) ring = click_ring_at(click->last_click->copy(), click->color, seams.clock.now());

        auto pixels = (*grabber)->grab(region, show_cursor, ring);
        if (!pixels) return std::unexpected(std::move(pixels.error()));
        auto written = (*sink)->write_frame(*pixels, sample_time);
        if (!written) return std::unexpected(encode_error(written.error()));

        if (control.stop_requested()) {
            // The frame grabbed last is always written: every recording holds one at least.
            auto finished = (*sink)->finish();
            sink->reset();
            if (!finished) return std::unexpected(encode_error(finished.error()));
            return {};
        }
        // No catch-up: a late frame shortens nothing, the times keep the real pace.
        const nanoseconds pause = frame_sleep(began, since(t0, seams.clock.now()));
        if (pause > nanoseconds(0)) seams.sleeper.sleep_for(pause);
    }
}

void run_recording_thread(RecordingWorkerInputs inputs, const RecordingSeams& seams) {
    const std::filesystem::path part = recording_part_path(inputs.path);
    RecordingOutcome outcome = RecordingCancelled{};
    PartFile file = PartFile::Unfinished;
    try {
        if (std::optional<RecordingStart> start = wait_for_start(inputs.start_rx, *inputs.control)) {
            outcome = record_and_move(inputs, start->region, part, seams, file);
        }
    } catch (...) {
        // Nothing may end the process from here, and the panel must not wait for ever.
        switch (file) {
        case PartFile::Unfinished:
            seams.files.remove(part);
            outcome = RecordingFailed{kInternalErrorText, std::nullopt};
            break;
        case PartFile::Finished:
            outcome = kept_as_part(kInternalErrorText, part);
            break;
        case PartFile::Moved:
            outcome = RecordingSaved{inputs.path};
            break;
        }
    }
    inputs.result_tx.send(std::move(outcome));
    inputs.result_tx.reset();
    inputs.repaint.repaint();
}

}  // namespace zelmot
