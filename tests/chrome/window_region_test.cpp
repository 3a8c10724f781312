/*
 * Checks the arithmetic of rounded window shapes and the ownership rules of the one-place
 * WindowSlot, without creating a window. The shape tests compare the band and the one-pixel rows
 * from rounded_shape() with exact rectangles, or count through coverage() how often each pixel is
 * hit. The slot tests use numbers cast to handles; PendingRegion entries report their deletion
 * through g_deleted, while EditorPresented senders show it by closing their channel. In both cases
 * the slot owns an entry until it is taken, replaced or destroyed with the slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chrome/window_region.h"
#include "base/editor_presented.h"
#include "base/channel.h"

namespace zelmot {
namespace {

// How many of the shape's rectangles cover each pixel of its bounding box.
std::vector<int> coverage(const RoundedRect& r, const RoundedShape& shape) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<int> count(size_t(w) * size_t(h), 0);
    auto add = [&](const Rect& part) {
        for (int y = std::max(part.y(), r.top); y < std::min(part.bottom(), r.bottom); ++y)
            for (int x = std::max(part.x(), r.left); x < std::min(part.right(), r.right); ++x)
                ++count[size_t(y - r.top) * size_t(w) + size_t(x - r.left)];
    };
    add(shape.band);
    for (const auto& row : shape.rows) add(row);
    return count;
}

TEST(RoundedShape, SquareCornersAreThePlainRectangle) {
    // A diameter of 1 halves to a radius of 0, so like zero and negative values it leaves no arc
    // rows.
    for (int32_t diameter : {0, 1, -4, -2147483647}) {
        const RoundedShape shape = rounded_shape({0, 0, 100, 50, diameter});
        EXPECT_EQ(shape.band, (Rect{0, 0, 100, 50})) << diameter;
        EXPECT_TRUE(shape.rows.empty()) << diameter;
    }
}

TEST(RoundedShape, DiameterTenInsetsTheArcRows) {
    const RoundedRect r{10, 20, 110, 70, 10};
    const RoundedShape shape = rounded_shape(r);
    // RoundedRect lists edges, but Rect lists x, y, width and height. With radius 5 the band runs
    // from 20 + 5 = 25 to 70 - 5 = 65, so it is 40 high.
    EXPECT_EQ(shape.band, (Rect{10, 25, 100, 40}));
    const int32_t insets[] = {3, 1, 1, 0, 0};
    ASSERT_EQ(shape.rows.size(), 10u);
    // Rows come in pairs from the outside in, the top one at 2 * i and its mirror at 2 * i + 1.
    // For i = 0 the inset 3 gives x = 13 and width 94, at y = 20 and y = 69.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shape.rows[2 * i], (Rect{10 + insets[i], 20 + i, 100 - 2 * insets[i], 1})) << i;
        EXPECT_EQ(shape.rows[2 * i + 1], (Rect{10 + insets[i], 69 - i, 100 - 2 * insets[i], 1})) << i;
    }
}

TEST(RoundedShape, DiameterIsLimitedByTheShorterSide) {
    // 200 on a 100 x 50 rectangle gives a stadium: the band vanishes, 25 rows per arc.
    const RoundedShape shape = rounded_shape({0, 0, 100, 50, 200});
    EXPECT_EQ(shape.band.height(), 0);
    EXPECT_EQ(shape.rows.size(), 50u);
    EXPECT_EQ(shape.rows.front(), Rect::from_edges(rounded_row_inset(25, 0), 0, 100 - rounded_row_inset(25, 0), 1));
    EXPECT_EQ(shape.rows.back().y(), 25);  // the innermost bottom row meets the innermost top row
    EXPECT_EQ(rounded_row_inset(25, 24), 0);
}

TEST(RoundedShape, RowsTileTheBoxWithoutGapsOrOverlaps) {
    const RoundedRect cases[] = {
        {0, 0, 100, 50, 10}, {0, 0, 100, 50, 11}, {-30, -7, 17, 40, 3}, {0, 0, 40, 40, 40},
        {5, 5, 9, 60, 200},  {0, 0, 64, 32, 2},   {0, 0, 1, 1, 7},
    };
    for (const RoundedRect& r : cases) {
        const RoundedShape shape = rounded_shape(r);
        // The shorter side limits the diameter: 200 on the box 4 wide gives d = 4 and 4 rows,
        // while 7 on the single pixel gives d = 1 and no rows, only the band.
        const int32_t d = std::min({r.diameter, r.right - r.left, r.bottom - r.top});
        EXPECT_EQ(1 + shape.rows.size(), size_t(1 + 2 * (d / 2))) << r.diameter;
        const std::vector<int> count = coverage(r, shape);
        const int w = r.right - r.left, h = r.bottom - r.top;
        for (int y = 0; y < h; ++y) {
            int covered = 0;
            for (int x = 0; x < w; ++x) {
                const int c = count[size_t(y) * size_t(w) + size_t(x)];
                EXPECT_LE(c, 1) << "overlap at " << x << "," << y;
                covered += c;
                // Each row is one unbroken run, mirrored left to right.
                EXPECT_EQ(c, count[size_t(y) * size_t(w) + size_t(w - 1 - x)]) << x << "," << y;
                EXPECT_EQ(c, count[size_t(h - 1 - y) * size_t(w) + size_t(x)]) << x << "," << y;
            }
            EXPECT_GT(covered, 0) << "empty row " << y << " of diameter " << r.diameter;
        }
    }
}

TEST(RoundedShape, InsetsShrinkTowardsTheMiddle) {
    for (int32_t r : {1, 2, 5, 25, 1000}) {
        for (int32_t i = 1; i < r; ++i) EXPECT_LE(rounded_row_inset(r, i), rounded_row_inset(r, i - 1)) << r << " " << i;
        EXPECT_EQ(rounded_row_inset(r, r - 1), 0) << r;
        // An outer inset below the radius leaves at least 2 pixels of row even when the box is
        // only as wide as the diameter.
        EXPECT_LT(rounded_row_inset(r, 0), r) << r;
    }
}

// Regions of the slot tests are plain numbers; the deleter records what was deleted.
std::vector<RegionHandle> g_deleted;
void record_delete(RegionHandle region) { g_deleted.push_back(region); }
RegionHandle handle(uintptr_t n) { return reinterpret_cast<RegionHandle>(n); }
// OwnedRegion calls record_delete when it is destroyed, but not after release(), so g_deleted
// tells who ended up with the region.
PendingRegion pending(uintptr_t n, bool at_once = false) {
    return PendingRegion{OwnedRegion(handle(n), &record_delete), at_once};
}
NativeWindow window(uintptr_t n) { return reinterpret_cast<NativeWindow>(n); }

class PendingRegionSlot : public ::testing::Test {
protected:
    // The list is shared by all tests in the process, so each one has to start with it empty.
    void SetUp() override { g_deleted.clear(); }
};

TEST_F(PendingRegionSlot, NewerRegionForTheSameWindowReplacesTheOlder) {
    WindowSlot<PendingRegion> slot;
    EXPECT_FALSE(slot.store(window(1), pending(10)));  // first: a message must be posted
    EXPECT_TRUE(slot.store(window(1), pending(11, true)));  // coalesced into that message
    EXPECT_EQ(g_deleted, std::vector<RegionHandle>{handle(10)});
    auto taken = slot.take_for(window(1));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->region.get(), handle(11));
    EXPECT_TRUE(taken->apply_at_once);
    EXPECT_TRUE(slot.empty());
    taken->region.release();  // handed to the window
    taken.reset();
    EXPECT_EQ(g_deleted.size(), 1u);
}

TEST_F(PendingRegionSlot, AnotherWindowsMessageLeavesTheSlotAlone) {
    WindowSlot<PendingRegion> slot;
    slot.store(window(1), pending(10));
    // The return value tells whether the slot already held an entry for this same window, so
    // replacing an entry of another window gives false.
    EXPECT_FALSE(slot.store(window(2), pending(20)));  // window 2 needs its own message
    EXPECT_EQ(g_deleted, std::vector<RegionHandle>{handle(10)});
    EXPECT_FALSE(slot.take_for(window(1)));  // window 1's late message finds nothing for it
    EXPECT_TRUE(slot.holds_for(window(2)));
    // The taken value is a temporary that dies with this statement, which deletes region 20 before
    // the next check.
    EXPECT_TRUE(slot.take_for(window(2)));
    EXPECT_EQ(g_deleted.size(), 2u);  // not handed over: deleted when dropped
}

TEST_F(PendingRegionSlot, FailedPostGivesTheRegionBack) {
    WindowSlot<PendingRegion> slot;
    slot.store(window(1), pending(10));
    auto back = slot.take();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->region.release(), handle(10));
    EXPECT_TRUE(slot.empty());
    EXPECT_TRUE(g_deleted.empty());
}

TEST_F(PendingRegionSlot, RegionsLeftBehindAreDeleted) {
    {
        WindowSlot<PendingRegion> slot;
        slot.store(window(1), pending(10));
        // The ignored result is destroyed here, so region 10 goes first and 20 follows when the
        // slot leaves scope; the check below depends on that order.
        slot.take_for(window(1));  // the window was destroyed: dropped, deleted
        slot.store(window(2), pending(20));
    }  // the thread ended with a region pending
    EXPECT_EQ(g_deleted, (std::vector<RegionHandle>{handle(10), handle(20)}));
}

TEST(PresentationSlot, SignalReachesTheWaitingThreadOnce) {
    WindowSlot<Sender<EditorPresented>> slot;
    auto [tx, rx] = make_channel<EditorPresented>();
    slot.store(window(1), std::move(tx));
    auto sender = slot.take_for(window(1));
    ASSERT_TRUE(sender);
    sender->send(EditorPresented{window(1)});
    // This was the only sender, so dropping it closes the channel. The value sent before is still
    // delivered, and only the read after it reports closed.
    sender.reset();
    auto got = rx.try_recv();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got.value->window, window(1));
    EXPECT_TRUE(rx.try_recv().closed());
}

TEST(PresentationSlot, ReplacedOrDiscardedSignalClosesTheChannel) {
    WindowSlot<Sender<EditorPresented>> slot;
    auto [tx_a, rx_a] = make_channel<EditorPresented>();
    auto [tx_b, rx_b] = make_channel<EditorPresented>();
    slot.store(window(1), std::move(tx_a));
    EXPECT_FALSE(rx_a.try_recv().closed());
    slot.store(window(2), std::move(tx_b));  // a signal for window B drops the one for A
    EXPECT_TRUE(rx_a.try_recv().closed());
    EXPECT_FALSE(slot.take_for(window(1)));
    slot.take_for(window(2));  // window B destroyed before it was presented
    EXPECT_TRUE(rx_b.try_recv().closed());
    EXPECT_TRUE(slot.empty());
}

}  // namespace
}  // namespace zelmot
