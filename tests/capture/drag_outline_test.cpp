#include <gtest/gtest.h>

#include "capture/drag_outline.h"

namespace zelmot {
namespace {

TEST(DragOutline, LabelNamesTheClientSize) {
    EXPECT_EQ(drag_outline_label(640, 480), "640 × 480");
    EXPECT_EQ(drag_outline_label(1, 0), "1 × 0");
}

TEST(DragOutline, LabelShowsOnlyWhereItFits) {
    struct Case {
        int32_t cw, ch, tw, th;
        std::optional<OutlineLabelBox> want;
    };
    const Case cases[] = {
        {200, 100, 60, 13, OutlineLabelBox{{65, 0, 70, 17}, {70, 2}}},
        {72, 17, 60, 13, OutlineLabelBox{{1, 0, 70, 17}, {6, 2}}},  // exactly text + 12 by text + 4
        {71, 100, 60, 13, std::nullopt},                         // too narrow: frame only
        {200, 16, 60, 13, std::nullopt},                         // too low: frame only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch);
        EXPECT_EQ(drag_outline_label_box(c.cw, c.ch, c.tw, c.th), c.want);
    }
}

TEST(DragOutline, OnlyASizeChangeRepaints) {
    const ScreenRect a{10, 20, 300, 200};
    struct Case {
        std::optional<ScreenRect> last;
        ScreenRect next;
        OutlineMove want;
    };
    // The first flag stands for the move, the second for the repaint.
    const Case cases[] = {
        {std::nullopt, a, {true, true}},              // first placement paints
        {a, a, {false, false}},                       // same place: nothing
        {a, {-50, 5, 300, 200}, {true, false}},       // pure move
        {a, {10, 20, 301, 200}, {true, true}},        // wider
        {a, {10, 20, 300, 199}, {true, true}},        // lower
    };
    for (const Case& c : cases) EXPECT_EQ(plan_drag_outline_move(c.last, c.next), c.want);
}

}  // namespace
}  // namespace zelmot
