// What the plain timing programs share: milliseconds on the steady clock and the median of
// the runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace zelmot::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace zelmot::bench
