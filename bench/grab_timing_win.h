// The floor the screen-facing timings count in: one plain grab of the area, with and
// without making its surface, as medians of `count` grabs.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "capture/screen_capture_win.h"
#include "timing.h"

namespace zelmot::bench {

struct PlainGrabTimes {
    double grab_only = 0;         // BitBlt only
    double surface_and_grab = 0;  // surface + BitBlt: the unit of "grabs"
};

inline std::expected<PlainGrabTimes, std::string> time_plain_grabs(const ScreenRect& area, int count) {
    std::vector<double> grab_only, surface_and_grab;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        auto surface = create_capture_surface(area);
        if (!surface) return std::unexpected(surface.error());
        const auto made = Clock::now();
        if (!grab_screen_into(*surface, area, false, {})) return std::unexpected("grab failed");
        surface_and_grab.push_back(ms_since(start));
        grab_only.push_back(ms_since(made));
    }
    return PlainGrabTimes{median(grab_only), median(surface_and_grab)};
}

}  // namespace zelmot::bench
