// Helper threads that share out a job of independent bands (rows or columns of an image),
// for the passes that are worth spreading over the cores.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelmot {

// Helper threads for the bands, started when first needed and kept for the life of the
// process: starting a thread costs more than the work of a band (far more on some systems). One
// job at a time; a caller that finds the helpers busy works alone. Helpers and callers first
// wait a little in a busy loop before they sleep: the two halves of a blur follow each other
// closely, and waking a sleeping thread costs more than a band on some systems. Shared by
// every such pass, so the process has one set of helpers.
class BandWorkers {
public:
    using Work = std::function<void(unsigned slot)>;

    static BandWorkers& get();

    // Calls work(slot) on up to `threads` threads, this one as slot 0, each with its own slot;
    // returns when all are done. `work` must take its share of the job itself: a helper may join
    // late or not at all.
    void run(unsigned threads, const Work& work);

private:
    BandWorkers() = default;

    void serve(unsigned slot);

    std::mutex busy_;  // held by the caller of run
    std::vector<std::thread> helpers_;
    // The job; all sequentially consistent, the order of these reads and writes matters.
    std::atomic<const Work*> work_{nullptr};
    std::atomic<uint64_t> generation_{0};
    std::atomic<unsigned> wanted_{0}, active_{0}, sleeping_helpers_{0};
    std::atomic<bool> open_{false}, caller_sleeping_{false};
    // Only for sleeping.
    std::mutex mutex_;
    std::condition_variable wake_, done_;
};

}  // namespace zelmot
