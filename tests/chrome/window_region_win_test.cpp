/*
 * Runs the region and presentation functions against real popup windows and this thread's message
 * queue. apply_window_region() and notify_when_presented() take ownership of a region or a sender
 * and leave all or part of the work to a posted message. A test therefore calls them, can check
 * the state in between, and then lets pump() deliver the message. region_box() reads the shape
 * back, while deleted handles and closed channels show what was dropped.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "chrome/window_region.h"
#include "base/editor_presented.h"
#include "chrome/window_region_win.h"

namespace zelmot {
namespace {

class ShapedWindow {
public:
    ShapedWindow() {
        // A class name can be registered only once per process, so a static initialiser does it
        // for all instances.
        static const bool registered = [] {
            WNDCLASSW wc{};
            // The class procedure adds no behaviour, so any reaction to the posted messages comes
            // from the code under test.
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"ZelmotTestShaped";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        window_ = CreateWindowExW(0, L"ZelmotTestShaped", L"shaped", WS_POPUP | WS_VISIBLE, 10, 10, 300, 120, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_TRUE(window_);
    }
    ~ShapedWindow() { destroy(); }
    // Clears the handle so that the destructor does nothing after an explicit call; a test that
    // needs the old handle has to copy it first.
    void destroy() {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }
    HWND get() const { return window_; }

    // Dispatches what is queued; returns how many "apply pending region" messages there were.
    int pump() {
        int applies = 0;
        MSG msg;
        // The null window takes messages for every window of the thread, so one pump() also serves
        // the others and still works after destroy().
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            applies += msg.message == kApplyPendingRegionMessage;
            DispatchMessageW(&msg);
        }
        return applies;
    }
    // The bounding box of the window's region, none without one.
    std::optional<RECT> region_box() const {
        // GetWindowRgn() copies into a region that must already exist. The probe stays owned here
        // and is deleted with or without a result.
        HRGN probe = CreateRectRgn(0, 0, 0, 0);
        std::optional<RECT> box;
        if (GetWindowRgn(window_, probe) != ERROR) {
            RECT r;
            GetRgnBox(probe, &r);
            box = r;
        }
        DeleteObject(probe);
        return box;
    }

private:
    HWND window_ = nullptr;
};

// GetObjectType() returns 0 for a handle that is no longer a GDI object.
bool deleted(HRGN region) { return GetObjectType(region) == 0; }
bool same(const std::optional<RECT>& a, RECT b) {
    return a && a->left == b.left && a->top == b.top && a->right == b.right && a->bottom == b.bottom;
}

TEST(WindowRegion, RegionCoversExactlyTheRoundedShape) {
    const RoundedRect cases[] = {{0, 0, 100, 50, 10}, {5, 7, 60, 40, 200}, {0, 0, 30, 30, 1}, {-20, 3, 17, 44, 9}};
    for (const RoundedRect& r : cases) {
        const UniqueRegion owned = build_window_region(r.left, r.top, r.right, r.bottom, r.diameter);
        ASSERT_TRUE(owned);
        const HRGN region = owned.get();
        const RoundedShape shape = rounded_shape(r);
        auto in_shape = [&](int x, int y) {
            auto inside = [&](const Rect& p) { return p.contains({x, y}); };
            if (inside(shape.band)) return true;
            for (const auto& row : shape.rows)
                if (inside(row)) return true;
            return false;
        };
        int mismatches = 0;
        // Scans one pixel beyond each side too, so a region that is too large also counts as a
        // mismatch.
        for (int y = r.top - 1; y <= r.bottom; ++y)
            for (int x = r.left - 1; x <= r.right; ++x) mismatches += (PtInRegion(region, x, y) != FALSE) != in_shape(x, y);
        EXPECT_EQ(mismatches, 0) << r.diameter;
    }
}

TEST(WindowRegion, ChangesWithinOneTurnCoalesce) {
    ShapedWindow w;
    UniqueRegion first(CreateRectRgn(0, 0, 100, 100));
    const HRGN first_handle = first.get();
    EXPECT_TRUE(apply_window_region(w.get(), std::move(first), true));
    EXPECT_TRUE(apply_window_region(w.get(), UniqueRegion(CreateRectRgn(0, 0, 200, 60)), true));
    EXPECT_TRUE(deleted(first_handle));
    EXPECT_EQ(w.pump(), 1);
    EXPECT_TRUE(same(w.region_box(), RECT{0, 0, 200, 60}));
}

TEST(WindowRegion, PartsThatDisappearAreCutAtOnce) {
    ShapedWindow w;
    ASSERT_TRUE(apply_window_region(w.get(), UniqueRegion(CreateRectRgn(0, 0, 200, 100)), false));
    w.pump();  // no region before: the whole first region after the composed frames
    EXPECT_TRUE(same(w.region_box(), RECT{0, 0, 200, 100}));
    ASSERT_TRUE(apply_window_region(w.get(), UniqueRegion(CreateRectRgn(50, 20, 300, 120)), false));
    // The old region spans 0 to 200 by 0 to 100 and the new one 50 to 300 by 20 to 120, so they
    // share 50 to 200 by 20 to 100. The added parts wait for the message.
    EXPECT_TRUE(same(w.region_box(), RECT{50, 20, 200, 100})) << "only the intersection until the message";
    w.pump();
    EXPECT_TRUE(same(w.region_box(), RECT{50, 20, 300, 120}));
}

TEST(WindowRegion, AWindowThatCannotBeShapedDeletesTheRegion) {
    ShapedWindow w;
    HWND gone = w.get();
    w.destroy();
    UniqueRegion region(CreateRectRgn(0, 0, 10, 10));
    const HRGN handle = region.get();
    // Ownership passes even when the call fails, so the caller has nothing to clean up.
    EXPECT_FALSE(apply_window_region(gone, std::move(region), true));
    EXPECT_TRUE(deleted(handle));
    auto [tx, rx] = make_channel<EditorPresented>();
    EXPECT_FALSE(notify_when_presented(gone, std::move(tx)));
    EXPECT_TRUE(rx.try_recv().closed());
}

TEST(WindowRegion, PresentationSignalCarriesTheWindow) {
    ShapedWindow w;
    auto [tx, rx] = make_channel<EditorPresented>();
    ASSERT_TRUE(notify_when_presented(w.get(), std::move(tx)));
    // Empty, not closed: the sender is still held and waits for its message.
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
    w.pump();
    auto got = rx.try_recv();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got.value->window, w.get());
    EXPECT_TRUE(rx.try_recv().closed());
}

TEST(WindowRegion, ASignalForAnotherWindowDropsThePendingOne) {
    ShapedWindow a, b;
    auto [tx_a, rx_a] = make_channel<EditorPresented>();
    auto [tx_b, rx_b] = make_channel<EditorPresented>();
    ASSERT_TRUE(notify_when_presented(a.get(), std::move(tx_a)));
    ASSERT_TRUE(notify_when_presented(b.get(), std::move(tx_b)));
    // The second call itself drops the first sender, before any message is pumped.
    EXPECT_TRUE(rx_a.try_recv().closed());
    a.pump();
    auto got = rx_b.try_recv();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got.value->window, b.get());
}

TEST(WindowRegion, DestroyedWindowLeavesNothingBehind) {
    ShapedWindow w;
    UniqueRegion owned(CreateRectRgn(0, 0, 50, 50));
    const HRGN region = owned.get();
    auto [tx, rx] = make_channel<EditorPresented>();
    ASSERT_TRUE(apply_window_region(w.get(), std::move(owned), false));
    ASSERT_TRUE(notify_when_presented(w.get(), std::move(tx)));
    w.destroy();
    // The cleanup has already run inside DestroyWindow(), since nothing has been pumped yet.
    EXPECT_TRUE(deleted(region));
    EXPECT_TRUE(rx.try_recv().closed()) << "closed without a message";
    w.pump();
}

TEST(WindowRegion, OnlyCompositionWindowsLoseTheirRedirectionBitmap) {
    for (bool composition : {false, true}) {
        // Each pass gets a new window, so a style set in one cannot show up in the other.
        ShapedWindow w;
        prepare_window_for_region(w.get(), composition);
        const bool has = (GetWindowLongPtrW(w.get(), GWL_EXSTYLE) & WS_EX_NOREDIRECTIONBITMAP) != 0;
        EXPECT_EQ(has, composition);
    }
}

}  // namespace
}  // namespace zelmot
