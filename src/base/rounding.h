// Float to integer, one rule per name: halves away from zero or toward zero, saturating at the
// 32-bit limits, NaN giving 0. A float argument converts to double exactly, so the same
// functions serve float and double code and both builds give the same integers.
#pragma once

#include <cstdint>

namespace zelmot {

// Nearest integral value, halves away from zero, done by hand: one C runtime's roundf adds
// 0.5 first and so rounds 0.49999997 up. NaN and infinities come back unchanged.
double round_half_away(double value);

// round_half_away, then saturated to int32; NaN gives 0.
int32_t round_to_i32(double value);
// Toward zero, saturated to int32; NaN gives 0.
int32_t truncate_to_i32(double value);

}  // namespace zelmot
