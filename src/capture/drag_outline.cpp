#include "capture/drag_outline.h"

#include <fmt/format.h>

namespace zelmot {

std::string drag_outline_label(int32_t width, int32_t height) { return fmt::format("{} × {}", width, height); }

std::optional<OutlineLabelBox> drag_outline_label_box(int32_t client_width, int32_t client_height,
                                                      int32_t text_width, int32_t text_height) {
    if (int64_t(client_width) < int64_t(text_width) + 12 || int64_t(client_height) < int64_t(text_height) + 4) {
        return std::nullopt;
    }
    const int32_t x = (client_width - text_width) / 2;
    return OutlineLabelBox{{x - 5, 0, text_width + 10, text_height + 4}, {x, 2}};
}

OutlineMove plan_drag_outline_move(const std::optional<ScreenRect>& last, const ScreenRect& next) {
    if (last && *last == next) return {};
    const bool resized = !last || last->width() != next.width() || last->height() != next.height();
    return {true, resized};
}

}  // namespace zelmot
