// The recording worker over fakes: a clock that only moves when the fakes say so, a
// grabber and a sink that log every call, and file operations that log moves and removals.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "record_overlay/recording_worker.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Time stands still between calls. Starting at one hour leaves room to subtract a click's age, at
// most 2 s here, without going below zero.
struct FakeClock final : RecordingClock {
    MonotonicInstant t{std::chrono::hours(1)};
    MonotonicInstant now() override { return t; }
};

// Notes each requested sleep and moves the shared clock by it instead of waiting, so the next
// frame sees the time a real sleep would have led to. It must hold the same clock that the worker
// reads.
struct FakeSleeper final : RecordingSleeper {
    FakeClock& clock;
    std::vector<nanoseconds> sleeps;
    explicit FakeSleeper(FakeClock& c) : clock(c) {}
    void sleep_for(nanoseconds span) override {
        sleeps.push_back(span);
        clock.t += span;
    }
};

struct Grab {
    ScreenRect source;
    bool show_cursor;
    ClickHighlight ring;
};

// Everything the fakes saw, in order.
struct Log {
    // Single writes are not logged here; they show up only as entries in sample_times.
    std::vector<std::string> events;  // "start", "grabber", "sink", "compose", "finish", "~sink", ...
    std::vector<Grab> grabs;
    // One entry for each write_frame call, including a call that then fails or throws, so the size
    // is the 1-based number of the latest write.
    std::vector<int64_t> sample_times;
    std::filesystem::path sink_path;
    int32_t sink_width = 0, sink_height = 0;
};

// An untouched script lets everything succeed and grabs take no time. Nothing in it ends a
// recording: a test must request a stop or arrange a failure, or the loop would run on.
struct Script {
    FakeClock* clock = nullptr;
    std::function<void(int frame)> on_grab;  // runs inside each grab (frame from 0)
    std::vector<nanoseconds> grab_costs;     // clock time each grab takes (the last repeats)
    // Counts frames from 0, unlike the two write counters below.
    std::optional<int> grab_fails_at;
    std::optional<int> write_fails_at;  // 1-based count of writes
    std::optional<int> write_throws_at;
    bool start_fails = false, grabber_fails = false, sink_fails = false, finish_fails = false;
};

// Exists for its destructor's log entry, which shows when the worker lets the media session go in
// relation to the grabber and the sink.
struct FakeSession final : MediaSession {
    Log& log;
    explicit FakeSession(Log& l) : log(l) {}
    ~FakeSession() override { log.events.push_back("~session"); }
};

struct FakeGrabber final : FrameGrabber {
    Log& log;
    Script& script;
    std::vector<uint8_t> pixels;
    int frames = 0;
    // The buffer is sized once, from the region at creation: 200 by 100 pixels at 4 bytes each is
    // 80,000 bytes. A later, larger source does not change it.
    FakeGrabber(Log& l, Script& s, const ScreenRect& r)
        : log(l), script(s), pixels(size_t(r.width()) * r.height() * 4) {}
    ~FakeGrabber() override { log.events.push_back("~grabber"); }
    std::expected<std::span<const uint8_t>, std::string> grab(const ScreenRect& source, bool show_cursor,
                                                              const ClickHighlight& ring) override {
        const int frame = frames++;
        // Logged before anything can fail, so a failed grab is counted too.
        log.grabs.push_back({source, show_cursor, ring});
        if (!script.grab_costs.empty()) {
            // The index is capped at the last entry: with costs of 5, 50 and 5 ms, frame 3 uses
            // entry 2 and takes 5 ms.
            script.clock->t += script.grab_costs[std::min<size_t>(size_t(frame), script.grab_costs.size() - 1)];
        }
        // Runs after the clock has moved and before the pixels are returned, so a stop requested
        // here arrives in the middle of a frame.
        if (script.on_grab) script.on_grab(frame);
        // An empty optional equals no frame number, so without a setting this does not fire.
        if (script.grab_fails_at == frame) return std::unexpected("Захват экрана не удался");
        // The span points into this object, so it is valid only while the grabber lives.
        return std::span<const uint8_t>(pixels);
    }
};

struct FakeSink final : VideoSink {
    Log& log;
    Script& script;
    FakeSink(Log& l, Script& s) : log(l), script(s) {}
    ~FakeSink() override { log.events.push_back("~sink"); }
    std::expected<void, std::string> write_frame(std::span<const uint8_t>, int64_t sample_time) override {
        // Recorded before the two checks below, which makes their counts 1-based: the first write
        // compares against 1.
        log.sample_times.push_back(sample_time);
        if (script.write_throws_at == int(log.sample_times.size())) throw std::runtime_error("frame");
        if (script.write_fails_at == int(log.sample_times.size())) return std::unexpected("Сбой записи (0x80004005)");
        return {};
    }
    std::expected<void, std::string> finish() override {
        // Logged even when finishing fails, so "finish" in the log means that the call was made,
        // not that it succeeded.
        log.events.push_back("finish");
        if (script.finish_fails) return std::unexpected("Не завершено (0xC00D36B4)");
        return {};
    }
};

// Each factory logs its step before it can fail, so a failed step is the last one in the log
// before the destructors' entries. The objects it hands out keep references to the log and the
// script, which must outlive them.
struct FakeMedia final : RecordingMedia {
    Log& log;
    Script& script;
    FakeMedia(Log& l, Script& s) : log(l), script(s) {}
    void wait_for_composition() override { log.events.push_back("compose"); }
    std::expected<std::unique_ptr<MediaSession>, std::string> start() override {
        log.events.push_back("start");
        if (script.start_fails) return std::unexpected("Нет кодека (0x80004005)");
        return std::make_unique<FakeSession>(log);
    }
    std::expected<std::unique_ptr<FrameGrabber>, std::string> create_grabber(const ScreenRect& region) override {
        log.events.push_back("grabber");
        if (script.grabber_fails) return std::unexpected("Не удалось выделить буфер захвата");
        return std::make_unique<FakeGrabber>(log, script, region);
    }
    std::expected<std::unique_ptr<VideoSink>, std::string> create_sink(const std::filesystem::path& path, int32_t width,
                                                                       int32_t height) override {
        log.events.push_back("sink");
        log.sink_path = path;
        // The size given at creation is kept so that a test can compare it with regions set later.
        log.sink_width = width, log.sink_height = height;
        if (script.sink_fails) return std::unexpected("Параметр задан неверно. (0x80070057)");
        return std::make_unique<FakeSink>(log, script);
    }
};

// Touches no disk: the paths are only noted. Each call is recorded before it throws or fails, so
// the lists count attempts and not successes.
struct FakeFiles final : RecordingFiles {
    std::vector<std::filesystem::path> flushed;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moves;
    std::vector<std::filesystem::path> removed;
    std::optional<std::string> flush_error, move_error;
    bool flush_throws = false, move_throws = false;
    std::expected<void, std::string> flush(const std::filesystem::path& path) override {
        flushed.push_back(path);
        // Stands for an exception escaping the file operation, as opposed to the returned error
        // below; the worker has to turn both into an outcome.
        if (flush_throws) throw std::bad_alloc();
        if (flush_error) return std::unexpected(*flush_error);
        return {};
    }
    std::expected<void, std::string> move_replacing(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) override {
        moves.emplace_back(from, to);
        if (move_throws) throw std::bad_alloc();
        if (move_error) return std::unexpected(*move_error);
        return {};
    }
    void remove(const std::filesystem::path& path) override { removed.push_back(path); }
};

struct CountingRepaints final : RepaintTarget {
    // Atomic because one test runs the worker on a thread of its own.
    std::atomic<int> count{0};
    void request_repaint(std::string_view, std::chrono::milliseconds) override { ++count; }
};

const std::filesystem::path kFinal = std::filesystem::path("videos") / "rec-1.mp4";
const std::filesystem::path kPart = std::filesystem::path("videos") / "rec-1.part.mp4";
constexpr ScreenRect kRegion{40, 30, 200, 100};
constexpr uint32_t kRingColor = 0x003BEBFF;

// One recording from its start message to its outcome, on the test's thread.
struct Bed {
    // The order of the members matters: the sleeper refers to the clock and the media to the log
    // and the script, so those must be constructed first and destroyed last.
    FakeClock clock;
    FakeSleeper sleeper{clock};
    Log log;
    Script script;
    FakeMedia media{log, script};
    FakeFiles files;
    // Shared with the worker's inputs, so a test can request a stop, move the region or store a
    // click while the recording runs.
    std::shared_ptr<RecordingControl> control = std::make_shared<RecordingControl>();
    std::shared_ptr<RecordingPanelState> panel = std::make_shared<RecordingPanelState>();
    std::shared_ptr<LastClick> last_click = std::make_shared<LastClick>();
    std::shared_ptr<CountingRepaints> repaints = std::make_shared<CountingRepaints>();
    bool highlight = true;
    bool show_cursor = true;

    Bed() {
        // Points into this very object, as do the references above and the callback of
        // stop_at_frame, so a Bed must stay where it was made.
        script.clock = &clock;
        panel->region = kRegion;
    }
    // Stops the recording inside the grab of frame `frame` (0 = the first).
    void stop_at_frame(int frame) {
        // Takes the place of any callback set before. The frame in which the stop arrives is still
        // written: stopping at frame 3 gives four samples, 0 to 3.
        script.on_grab = [this, frame](int at) {
            if (at == frame) control->request_stop();
        };
    }

    RecordingWorkerInputs inputs(Receiver<RecordingStart> start_rx, Sender<RecordingOutcome> result_tx) {
        RecordingWorkerInputs in;
        in.start_rx = std::move(start_rx);
        in.result_tx = std::move(result_tx);
        in.path = kFinal;
        in.control = control;
        in.panel_state = panel;
        // Leaving the ring unset is how highlighting is turned off; the click store then does not
        // reach the worker at all.
        if (highlight) in.click = RecordingClickRing{last_click, kRingColor};
        in.show_cursor = show_cursor;
        in.repaint = RepaintHandle(repaints);
        return in;
    }

    // NotSent keeps the sender alive without a message, so a stop must already be requested or the
    // run would wait forever. SenderDropped closes the channel, which ends the wait by itself.
    enum class Start { Sent, NotSent, SenderDropped };
    // Runs the worker with a start message already waiting, or none.
    RecordingOutcome run(Start start = Start::Sent) {
        auto [start_tx, start_rx] = make_channel<RecordingStart>();
        auto [result_tx, result_rx] = make_channel<RecordingOutcome>();
        // Sent before the worker starts, because the worker runs on this same thread and nothing
        // could send during its run.
        if (start == Start::Sent) start_tx.send(RecordingStart{kRegion});
        if (start == Start::SenderDropped) start_tx.reset();
        // Returns only when the recording is over, so the outcome can be taken below without
        // waiting.
        run_recording_thread(inputs(std::move(start_rx), std::move(result_tx)),
                             RecordingSeams{clock, sleeper, media, files});
        RecvResult<RecordingOutcome> got = result_rx.try_recv();
        EXPECT_TRUE(got.has_value());
        // Closed, not merely empty: no second outcome is queued and the worker's sender is gone.
        EXPECT_TRUE(result_rx.try_recv().closed()) << "exactly one outcome";
        EXPECT_GE(repaints->count.load(), 1);
        // A missing outcome has already failed the test above; the cancelled value only gives the
        // function something to return.
        return got.has_value() ? std::move(*got.value) : RecordingOutcome{RecordingCancelled{}};
    }
};

// Gives a fixed text for the other outcomes, so that a wrong kind shows up as a readable mismatch
// instead of an exception.
std::string failure_text(const RecordingOutcome& outcome) {
    const auto* failed = std::get_if<RecordingFailed>(&outcome);
    return failed ? failed->text : "(not a failure)";
}

// The ".part" goes in front of the extension and the folder stays the same; the second case has no
// folder and a name with Cyrillic letters.
TEST(RecordingPaths, PartFileBesideTheFinalOne) {
    EXPECT_EQ(recording_part_path(kFinal), kPart);
    EXPECT_EQ(recording_part_path("Запись-1712345678901.mp4"), std::filesystem::path("Запись-1712345678901.part.mp4"));
}

TEST(RecordingLoop, SampleTimesComeFromTheClockAndTheSleepFollowsTheWork) {
    Bed bed;
    // A single cost applies to every frame, since the last entry repeats.
    bed.script.grab_costs = {8ms};
    bed.stop_at_frame(3);
    const RecordingOutcome outcome = bed.run();
    ASSERT_TRUE(std::holds_alternative<RecordingSaved>(outcome)) << failure_text(outcome);
    EXPECT_EQ(std::get<RecordingSaved>(outcome).path, kFinal);
    // Each frame began one period after the one before: 33,333,333 ns in 100-ns units, truncated.
    EXPECT_EQ(bed.log.sample_times, (std::vector<int64_t>{0, 333'333, 666'666, 999'999}));
    // The sleep is what the period leaves after the 8 ms of work; none after the last frame.
    EXPECT_EQ(bed.sleeper.sleeps, std::vector<nanoseconds>(3, kRecordingFramePeriod - 8ms));
    EXPECT_EQ(bed.files.flushed, std::vector{kPart});
    EXPECT_EQ(bed.files.moves, (std::vector{std::pair{kPart, kFinal}}));
    EXPECT_TRUE(bed.files.removed.empty());
    EXPECT_EQ(bed.log.sink_path, kPart);
}

TEST(RecordingLoop, LateFramesKeepTheirRealTimesWithoutCatchingUp) {
    Bed bed;
    // In nanoseconds, frame 1 begins at 33,333,333 and ends at 83,333,333, already past its
    // period, so frame 2 begins right there. Frame 2 ends 5 ms later and sleeps 28,333,333, which
    // puts frame 3 at 116,666,666, or 1,166,666 in sample units.
    bed.script.grab_costs = {5ms, 50ms, 5ms};
    bed.stop_at_frame(3);
    bed.run();
    // Frame 1 took 50 ms: frame 2 follows at once, and frame 3 a full period minus its work later.
    EXPECT_EQ(bed.log.sample_times, (std::vector<int64_t>{0, 333'333, 833'333, 1'166'666}));
    // Two entries for three gaps: after the late frame the sleeper is not called at all, not even
    // with zero.
    EXPECT_EQ(bed.sleeper.sleeps, (std::vector<nanoseconds>{kRecordingFramePeriod - 5ms, kRecordingFramePeriod - 5ms}));
}

// The result stays between zero and one period. Work longer than the period must not give a
// negative sleep, and an end before the beginning must not give more than a period: 10 ms to 5 ms
// would otherwise add 5 ms to it.
TEST(RecordingLoop, FrameSleepBounds) {
    struct Case {
        nanoseconds began, ended, sleep;
    };
    const Case cases[] = {
        {0ns, 8ms, kRecordingFramePeriod - 8ms},
        {100ms, 100ms, kRecordingFramePeriod},  // no work at all
        {0ns, kRecordingFramePeriod, 0ns},
        {0ns, kRecordingFramePeriod + 1ns, 0ns},
        {0ns, 2s, 0ns},
        {10ms, 5ms, kRecordingFramePeriod},  // the clock went backwards
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame_sleep(c.began, c.ended), c.sleep) << c.began.count() << " " << c.ended.count();
    }
}

TEST(RecordingLoop, StopBeforeTheFirstFrameGivesExactlyOneFrame) {
    Bed bed;
    // Requested before the run, which also queues a start message, so both are waiting when the
    // worker first looks.
    bed.control->request_stop();
    // The start message is already there: the stop is seen first, so nothing is recorded.
    EXPECT_TRUE(std::holds_alternative<RecordingCancelled>(bed.run()));

    // Stopped after the start but before the loop's first frame: that frame is still written.
    Bed started;
    started.control->request_stop();
    // Calling the encoder directly skips the wait for the start, which would have cancelled the
    // recording.
    const auto done = encode_recording(kRegion, *started.panel, kPart, true, std::nullopt, *started.control,
                                       RecordingSeams{started.clock, started.sleeper, started.media, started.files});
    ASSERT_TRUE(done) << done.error();
    // One sample shows that the loop looks at the stop only after it has written a frame, so even
    // a recording stopped at once has a picture in it.
    EXPECT_EQ(started.log.sample_times.size(), 1u);
    EXPECT_TRUE(started.sleeper.sleeps.empty());
    // The sink is finished and released before the grabber, and the session goes last. There is no
    // "compose" because that step belongs to run_recording_thread, which is not used here.
    EXPECT_EQ(started.log.events, (std::vector<std::string>{"start", "grabber", "sink", "finish", "~sink", "~grabber",
                                                            "~session"}));
}

TEST(RecordingLoop, RingForClicksYoungerThan380Milliseconds) {
    struct Case {
        nanoseconds age;
        bool on;
    };
    // The bound itself is excluded: one nanosecond under 380 ms still shows the ring, exactly 380
    // ms does not.
    const Case cases[] = {{0ns, true}, {379ms, true}, {379'999'999ns, true}, {380ms, false}, {2s, false}};
    for (const Case& c : cases) {
        Bed bed;
        // Grabs take no time here, so the click has exactly this age when the frame is taken.
        bed.last_click->store(MouseClick{120, 70, bed.clock.t - c.age});
        // Limits the recording to the one frame that is looked at below.
        bed.control->request_stop();
        encode_recording(kRegion, *bed.panel, kPart, true, RecordingClickRing{bed.last_click, kRingColor},
                         *bed.control, RecordingSeams{bed.clock, bed.sleeper, bed.media, bed.files});
        ASSERT_EQ(bed.log.grabs.size(), 1u);
        const ClickHighlight& ring = bed.log.grabs[0].ring;
        EXPECT_EQ(ring.on, c.on) << c.age.count();
        if (c.on) {
            // The ring keeps the click's own coordinates: 120, 70 is not shifted by the region's
            // corner at 40, 30.
            EXPECT_EQ(std::make_tuple(ring.x, ring.y, ring.color), std::make_tuple(120, 70, kRingColor));
        }
    }
}

TEST(RecordingLoop, NoRingWithoutAClickOrWithHighlightingOff) {
    EXPECT_FALSE(click_ring_at(std::nullopt, kRingColor, MonotonicInstant{}).on);
    Bed bed;
    bed.highlight = false;
    bed.show_cursor = false;
    // A click of age zero would give a ring if highlighting were on, so its absence below comes
    // from the switch and not from the age.
    bed.last_click->store(MouseClick{120, 70, bed.clock.t});
    bed.stop_at_frame(1);
    bed.run();
    ASSERT_EQ(bed.log.grabs.size(), 2u);
    for (const Grab& g : bed.log.grabs) {
        EXPECT_FALSE(g.ring.on);
        EXPECT_FALSE(g.show_cursor);
    }
}

TEST(RecordingLoop, TheRegionIsReadBeforeEveryFrameAndTheVideoKeepsItsSize) {
    Bed bed;
    const ScreenRect moved{300, 200, 200, 100}, resized{300, 200, 400, 250};
    // A change made during a grab counts from the next frame on, because the current source has
    // already been read: the move in frame 0 shows in grab 1, the resize in frame 1 shows in grab
    // 2.
    bed.script.on_grab = [&](int frame) {
        if (frame == 0) bed.panel->set_region(moved);
        if (frame == 1) bed.panel->set_region(resized);
        if (frame == 2) bed.control->request_stop();
    };
    bed.run();
    ASSERT_EQ(bed.log.grabs.size(), 3u);
    EXPECT_EQ(bed.log.grabs[0].source, kRegion);
    EXPECT_EQ(bed.log.grabs[1].source, moved);
    EXPECT_EQ(bed.log.grabs[2].source, resized);
    // The sink was created for 200 by 100 and stays so, although the last frame was taken from a
    // source of 400 by 250.
    EXPECT_EQ(std::make_pair(bed.log.sink_width, bed.log.sink_height),
              std::make_pair(kRegion.width(), kRegion.height()));
}

TEST(RecordingStartWait, StopOrAVanishedPanelCancelsWithoutAFile) {
    {
        Bed bed;
        // Has to come before the run: no start will arrive, so only this ends the wait.
        bed.control->request_stop();
        EXPECT_TRUE(std::holds_alternative<RecordingCancelled>(bed.run(Bed::Start::NotSent)));
        // Not even "compose" is logged, so the media are not touched before a start arrives.
        EXPECT_TRUE(bed.log.events.empty());
        // Nothing is removed either, since a recording that did not start has no part file.
        EXPECT_TRUE(bed.files.moves.empty() && bed.files.removed.empty());
    }
    {
        Bed bed;  // the panel went away
        // No stop is requested here; the closed channel alone must cancel.
        EXPECT_TRUE(std::holds_alternative<RecordingCancelled>(bed.run(Bed::Start::SenderDropped)));
        EXPECT_TRUE(bed.log.events.empty());
    }
}

TEST(RecordingStartWait, AStopWhileWaitingEndsTheWait) {
    Bed bed;
    auto [start_tx, start_rx] = make_channel<RecordingStart>();
    auto [result_tx, result_rx] = make_channel<RecordingOutcome>();
    // The seams refer to objects inside the bed, so the thread must be joined before the bed goes
    // out of scope.
    std::thread worker(run_recording_thread, bed.inputs(std::move(start_rx), std::move(result_tx)),
                       RecordingSeams{bed.clock, bed.sleeper, bed.media, bed.files});
    // A real pause, which gives the worker time to reach its wait. If it is slower than that, it
    // finds the stop already set and the outcome is the same.
    std::this_thread::sleep_for(100ms);
    bed.control->request_stop();
    worker.join();  // the sender is still alive: only the stop can have ended the wait
    RecvResult<RecordingOutcome> got = result_rx.try_recv();
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(std::holds_alternative<RecordingCancelled>(*got.value));
    EXPECT_TRUE(start_tx.connected());
}

TEST(RecordingFailures, EveryFailureDeletesThePartFileWithItsText) {
    struct Case {
        const char* name;
        std::function<void(Script&)> arrange;
        std::string text;
        // The events show how far the recording got and what was released: only objects that were
        // created are destroyed, newest first. "finish" appears solely in the last case, so a grab
        // or write error does not finish the video.
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"media start", [](Script& s) { s.start_fails = true; }, "Ошибка кодирования MP4: Нет кодека (0x80004005)",
         {"compose", "start"}},
        {"surface", [](Script& s) { s.grabber_fails = true; }, "Не удалось выделить буфер захвата",
         {"compose", "start", "grabber", "~session"}},
        {"writer", [](Script& s) { s.sink_fails = true; },
         "Ошибка кодирования MP4: Параметр задан неверно. (0x80070057)",
         {"compose", "start", "grabber", "sink", "~grabber", "~session"}},
        {"grab", [](Script& s) { s.grab_fails_at = 2; }, "Захват экрана не удался",
         {"compose", "start", "grabber", "sink", "~sink", "~grabber", "~session"}},
        {"tenth frame", [](Script& s) { s.write_fails_at = 10; }, "Ошибка кодирования MP4: Сбой записи (0x80004005)",
         {"compose", "start", "grabber", "sink", "~sink", "~grabber", "~session"}},
        {"finalising",
[](Script& s) { s.finish_fails = true; },
         "Ошибка кодирования MP4: Не завершено (0xC00D36B4)",
         {"compose", "start", "grabber", "sink", "finish", "~sink", "~grabber", "~session"}},
    };
    for (const Case& c : cases) {
        Bed bed;
        c.arrange(bed.script);
        // A bound for the case that the arranged failure does not happen: the recording would then
        // end as saved instead of running forever. The failing grab and write come earlier, the
        // tenth write being frame 9, and the finishing case needs this stop to reach its end.
        bed.stop_at_frame(20);
        const RecordingOutcome outcome = bed.run();
        EXPECT_EQ(failure_text(outcome), c.text) << c.name;
        // No kept path means that there is no file to offer to the user.
        EXPECT_FALSE(std::get<RecordingFailed>(outcome).kept) << c.name;
        // Exactly one removal, also where the failure came before any sink was created.
        EXPECT_EQ(bed.files.removed, std::vector{kPart}) << c.name;
        EXPECT_TRUE(bed.files.flushed.empty() && bed.files.moves.empty()) << c.name;
        EXPECT_EQ(bed.log.events, c.events) << c.name;
    }
}

TEST(RecordingFailures, TheTenthFrameFailsAfterNineWereWritten) {
    Bed bed;
    bed.script.write_fails_at = 10;
    // No stop is arranged: the failing write is what ends the loop.
    bed.run();
    // Ten and not nine, because the fake notes the time of the failing write too. The nine sleeps
    // follow the nine good frames; the failure returns before a tenth.
    EXPECT_EQ(bed.log.sample_times.size(), 10u);
    EXPECT_EQ(bed.sleeper.sleeps.size(), 9u);
}

// After the video is finished no error path deletes it: it stays under its part name, the
// text names that file, and the outcome carries it for "Открыть запись".
TEST(RecordingFailures, AfterTheFinishTheVideoIsKeptAndNamed) {
    struct Case {
        const char* name;
        std::function<void(FakeFiles&)> arrange;
        std::string text;
        // Moves attempted, not completed: a failed flush must prevent the move, while a failed
        // move has been tried once.
        size_t moves;
    };
    // Taken from the path itself, so the expected texts carry the platform's own separator.
    const std::string part = kPart.string();
    const Case cases[] = {
        {"flush", [](FakeFiles& f) { f.flush_error = "Ошибка в устройстве ввода-вывода. (os error 1117)"; },
         "Не удалось сохранить: Ошибка в устройстве ввода-вывода. (os error 1117). Запись осталась в «" + part + "»",
         0},
        {"move", [](FakeFiles& f) { f.move_error = "Отказано в доступе. (os error 5)"; },
         "Не удалось переименовать запись: Отказано в доступе. (os error 5). Она сохранена как «" + part + "»", 1},
        {"flush throws", [](FakeFiles& f) { f.flush_throws = true; },
         "Запись прервана из-за внутренней ошибки. Запись осталась в «" + part + "»", 0},
        {"move throws", [](FakeFiles& f) { f.move_throws = true; },
         "Запись прервана из-за внутренней ошибки. Запись осталась в «" + part + "»", 1},
    };
    for (const Case& c : cases) {
        Bed bed;
        c.arrange(bed.files);
        // One frame is enough, as these failures come after the loop.
        bed.stop_at_frame(0);
        const RecordingOutcome outcome = bed.run();
        // Compared before the kind is asserted, which works because failure_text accepts any
        // outcome.
        EXPECT_EQ(failure_text(outcome), c.text) << c.name;
        ASSERT_TRUE(std::holds_alternative<RecordingFailed>(outcome)) << c.name;
        EXPECT_EQ(std::get<RecordingFailed>(outcome).kept, kPart) << c.name;
        EXPECT_TRUE(bed.files.removed.empty()) << c.name;
        // One flush in every case, so a failed one is not tried again.
        EXPECT_EQ(bed.files.flushed, std::vector{kPart}) << c.name;
        EXPECT_EQ(bed.files.moves.size(), c.moves) << c.name;
    }
}

TEST(RecordingFailures, AnInternalErrorBeforeTheFinishDeletesThePartFile) {
    Bed bed;
    // Two frames are written and the third write throws out of the sink, with the file not yet
    // finished.
    bed.script.write_throws_at = 3;
    bed.stop_at_frame(20);
    const RecordingOutcome outcome = bed.run();
    // The exception's own message does not reach the user, and no file is named because none is
    // kept.
    EXPECT_EQ(failure_text(outcome), "Запись прервана из-за внутренней ошибки");
    EXPECT_FALSE(std::get<RecordingFailed>(outcome).kept);
    EXPECT_EQ(bed.files.removed, std::vector{kPart});
    EXPECT_TRUE(bed.files.flushed.empty() && bed.files.moves.empty());
}

}  // namespace
}  // namespace zelmot
