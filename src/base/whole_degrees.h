// Sine and cosine of whole degrees from one table computed at compile time: the library
// functions differ between the two C runtimes, and drawing must give the same bytes in both
// builds. Angles grow clockwise on screen (y points down): 0° is to the right, 90° down.
#pragma once

#include <cstdint>

namespace zelmot {

// Of the exact angle degrees × π / 180, any whole number of degrees; exact at the multiples
// of 30° and 90° where the value is a small fraction (0, ±0.5, ±1).
double sin_degrees(int32_t degrees);
double cos_degrees(int32_t degrees);

// Of the float angle float(degrees) × 0.017453292f that 32-bit drawing code forms, correctly
// rounded to float; degrees from -360 to 360.
float sin_degrees_float(int32_t degrees);
float cos_degrees_float(int32_t degrees);

}  // namespace zelmot
