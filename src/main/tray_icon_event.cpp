#include "main/tray_icon_event.h"

#include <cmath>
#include <limits>

namespace zelmot {

int32_t tray_coordinate_to_i32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);  // truncates toward zero
}

}  // namespace zelmot
