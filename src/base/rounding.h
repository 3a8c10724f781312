// Numbers to int32, one rule per name: floats rounded halves away from zero or truncated
// toward zero, wider integers narrowed, all saturating at the 32-bit limits (NaN gives 0). A
// float argument converts to double exactly, so the same functions serve float and double
// code and both builds give the same integers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zelmot {

// A 64-bit integer narrowed to int32, saturating at its limits.
constexpr int32_t saturate_i32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Nearest integral value, halves away from zero, done by hand: one C runtime's roundf adds
// 0.5 first and so rounds 0.49999997 up. NaN and infinities come back unchanged.
double round_half_away(double value);

// round_half_away, then saturated to int32; NaN gives 0.
int32_t round_to_i32(double value);
// Toward zero, saturated to int32; NaN gives 0.
int32_t truncate_to_i32(double value);

}  // namespace zelmot
