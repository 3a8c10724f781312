#include "base/band_workers.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELMOT_BAND_PAUSE 1
#else
#define ZELMOT_BAND_PAUSE 0
#endif

namespace zelmot {

namespace {

// Waits in a busy loop until done() holds or a short while has passed; returns done().
template <class Done>
bool spin_until(const Done& done) {
    constexpr auto kSpinTime = std::chrono::microseconds(100);
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
#if ZELMOT_BAND_PAUSE
        for (int i = 0; i < 8; ++i) _mm_pause();
#else
        std::this_thread::yield();
#endif
    }
    return true;
}

}  // namespace

BandWorkers& BandWorkers::get() {
    static BandWorkers* workers = new BandWorkers;  // never destroyed: its threads never end
    return *workers;
}

void BandWorkers::run(unsigned threads, const Work& work) {
    std::unique_lock busy(busy_, std::defer_lock);
    if (threads <= 1 || !busy.try_lock()) {
        work(0);
        return;
    }
    try {
        while (helpers_.size() < threads - 1) {
            const unsigned slot = unsigned(helpers_.size()) + 1;
            helpers_.emplace_back([this, slot] { serve(slot); });
        }
    } catch (const std::system_error&) {
        // The system has no more threads to give: fewer helpers.
    }
    const unsigned wanted = std::min(threads - 1, unsigned(helpers_.size()));
    if (wanted == 0) {
        work(0);
        return;
    }
    work_.store(&work);
    wanted_.store(wanted);
    open_.store(true);
    generation_.fetch_add(1);
    if (sleeping_helpers_.load() > 0) {
        { std::lock_guard lock(mutex_); }
        wake_.notify_all();
    }
    work(0);
    // From here no helper joins; wait for those that did.
    open_.store(false);
    if (!spin_until([&] { return active_.load() == 0; })) {
        std::unique_lock lock(mutex_);
        caller_sleeping_.store(true);
        done_.wait(lock, [&] { return active_.load() == 0; });
        caller_sleeping_.store(false);
    }
}

void BandWorkers::serve(unsigned slot) {
    uint64_t seen = 0;
    for (;;) {
        if (!spin_until([&] { return generation_.load() != seen; })) {
            std::unique_lock lock(mutex_);
            sleeping_helpers_.fetch_add(1);
            wake_.wait(lock, [&] { return generation_.load() != seen; });
            sleeping_helpers_.fetch_sub(1);
        }
        seen = generation_.load();
        // Counted first, then the job checked: a caller that has closed its job either
        // sees this helper or this helper sees the job closed.
        active_.fetch_add(1);
        if (open_.load() && slot <= wanted_.load()) (*work_.load())(slot);
        if (active_.fetch_sub(1) == 1 && caller_sleeping_.load()) {
            { std::lock_guard lock(mutex_); }
            done_.notify_one();
        }
    }
}

}  // namespace zelmot
