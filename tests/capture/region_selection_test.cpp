#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "capture/region_selection.h"

namespace zelmot {
namespace {

using Input = SelectionInput;
using Repaint = SelectionResponse::Repaint;

// An 800 x 600 area with a small window on top of a larger one.
constexpr Rect kTopWindow{50, 50, 200, 100};
constexpr Rect kLowerWindow{0, 0, 400, 300};

// The windows are listed front to back, so a point inside both belongs to kTopWindow. The cursor
// starts at 700,500, outside both, so a test begins with no window under it.
SelectionModel make_model() {
    SelectionModel model;
    model.width = 800;
    model.height = 600;
    model.windows = {kTopWindow, kLowerWindow};
    model.cursor_x = 700;
    model.cursor_y = 500;
    return model;
}

struct Step {
    Input input;
    int32_t x = 0, y = 0;
};

TEST(SelectionInputs, SequencesEndInTheRightSelection) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<Rect> accepted;  // none: the overlay is still selecting
    } cases[] = {
        {"drag", {{Input::LeftDown, 100, 100}, {Input::MouseMove, 200, 200}, {Input::LeftUp, 301, 251}},
         Rect{100, 100, 201, 151}},
        {"drag up and left", {{Input::LeftDown, 301, 251}, {Input::LeftUp, 100, 100}}, Rect{100, 100, 201, 151}},
        {"click on the top window", {{Input::LeftDown, 60, 60}, {Input::LeftUp, 60, 60}}, kTopWindow},
        {"click at a window's left top corner", {{Input::LeftDown, 50, 50}, {Input::LeftUp, 50, 50}}, kTopWindow},
        {"click at its right edge falls through", {{Input::LeftDown, 250, 60}, {Input::LeftUp, 250, 60}},
         kLowerWindow},
        {"one pixel of movement is a click", {{Input::LeftDown, 60, 60}, {Input::LeftUp, 61, 61}}, kTopWindow},
        {"click on the desktop selects nothing", {{Input::LeftDown, 700, 500}, {Input::LeftUp, 700, 500}},
         std::nullopt},
        {"1 x 100 is neither click nor selection", {{Input::LeftDown, 60, 60}, {Input::LeftUp, 61, 160}},
         std::nullopt},
        {"100 x 1 likewise", {{Input::LeftDown, 500, 500}, {Input::LeftUp, 600, 501}}, std::nullopt},
        {"2 x 2 is accepted", {{Input::LeftDown, 700, 500}, {Input::LeftUp, 702, 502}}, Rect{700, 500, 2, 2}},
        {"past the left and bottom edges", {{Input::LeftDown, 100, 100}, {Input::LeftUp, -50, 900}},
         Rect{0, 100, 100, 500}},
        {"to the far corner", {{Input::LeftDown, 10, 10}, {Input::LeftUp, 5000, 5000}}, Rect{10, 10, 790, 590}},
        {"whole area", {{Input::LeftDown, -3, -3}, {Input::LeftUp, 800, 600}}, Rect{0, 0, 800, 600}},
        {"release without a press", {{Input::LeftUp, 60, 60}}, std::nullopt},
        {"right release without a press", {{Input::RightUp}}, std::nullopt},
        // The chord that opened the overlay is let go of on it, in either order.
        {"chord let go left then right, then a drag",
         {{Input::LeftUp, 60, 60}, {Input::RightUp}, {Input::LeftDown, 100, 100}, {Input::LeftUp, 300, 250}},
         Rect{100, 100, 200, 150}},
        {"chord let go right then left, then a drag",
         {{Input::RightUp}, {Input::LeftUp, 60, 60}, {Input::LeftDown, 100, 100}, {Input::LeftUp, 300, 250}},
         Rect{100, 100, 200, 150}},
        {"chord let go, then a click on a window",
         {{Input::RightUp}, {Input::LeftUp, 700, 500}, {Input::LeftDown, 60, 60}, {Input::LeftUp, 60, 60}},
         kTopWindow},
        {"a refused drag, then a good one",
         {{Input::LeftDown, 60, 60}, {Input::LeftUp, 61, 160}, {Input::LeftDown, 10, 20}, {Input::LeftUp, 30, 40}},
         Rect{10, 20, 20, 20}},
        {"the first acceptance stands",
         {{Input::LeftDown, 10, 20}, {Input::LeftUp, 30, 40}, {Input::LeftDown, 100, 100}, {Input::LeftUp, 300, 300}},
         Rect{10, 20, 20, 20}},
    };
    for (const Case& c : cases) {
        SelectionModel model = make_model();
        for (const Step& s : c.steps) {
            const SelectionResponse r = handle_selection_input(model, s.input, s.x, s.y);
            EXPECT_FALSE(r.close) << c.name;
        }
        EXPECT_EQ(model.done, c.accepted.has_value()) << c.name;
        EXPECT_FALSE(model.dragging) << c.name;
        if (c.accepted) {
            EXPECT_EQ(model.result, *c.accepted) << c.name;
            EXPECT_EQ(current_selection_rect(model), c.accepted) << c.name;
        }
    }
}

TEST(SelectionInputs, EscapeAndARightClickCancelOnlyBeforeAcceptance) {
    const Step right_down{Input::RightDown}, right_up{Input::RightUp}, escape{Input::Escape};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<size_t> closes_at;  // the one step whose response closes the overlay
    } cases[] = {
        {"escape", {escape}, 0},
        {"right click", {right_down, right_up}, 1},
        {"escape mid-drag", {{Input::LeftDown, 100, 100}, escape}, 1},
        {"right click mid-drag", {{Input::LeftDown, 100, 100}, right_down, right_up}, 2},
        {"a right release whose press came before the overlay", {right_up}, std::nullopt},
        {"that release, then a right click", {right_up, right_down, right_up}, 2},
        {"that release, then escape", {{Input::LeftUp, 60, 60}, right_up, escape}, 2},
        {"escape once accepted",
         {{Input::LeftDown, 100, 100}, {Input::LeftUp, 200, 200}, escape}, std::nullopt},
        {"right click once accepted",
         {{Input::LeftDown, 100, 100}, {Input::LeftUp, 200, 200}, right_down, right_up}, std::nullopt},
        {"right pressed before acceptance, released after",
         {{Input::LeftDown, 100, 100}, right_down, {Input::LeftUp, 200, 200}, right_up}, std::nullopt},
    };
    for (const Case& c : cases) {
        SelectionModel model = make_model();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const SelectionResponse r = handle_selection_input(model, c.steps[i].input, c.steps[i].x, c.steps[i].y);
            EXPECT_EQ(r.close, c.closes_at == i) << c.name << ", step " << i;
            if (model.done && c.steps[i].input != Input::LeftUp) {
                EXPECT_EQ(r, SelectionResponse{}) << c.name << ", step " << i;
            }
        }
    }
}

TEST(SelectionInputs, MouseIsIgnoredOnceAccepted) {
    SelectionModel model = make_model();
    handle_selection_input(model, Input::LeftDown, 100, 100);
    handle_selection_input(model, Input::LeftUp, 200, 200);
    for (Input input : {Input::MouseMove, Input::LeftDown, Input::LeftUp}) {
        EXPECT_EQ(handle_selection_input(model, input, 400, 400), SelectionResponse{});
    }
    EXPECT_EQ(model.cursor_x, 200);
    EXPECT_EQ(model.result, (Rect{100, 100, 100, 100}));
}

TEST(SelectionInputs, RepaintsOnlyWhatChanged) {
    // The steps below share this model and build on each other; a changed position in one alters
    // what the later ones should repaint.
    SelectionModel model = make_model();
    // Hovering over empty desktop: only the magnifier moves.
    SelectionModel before = model;
    // The response carries the magnifier's place before and after the move, since the old spot has
    // to be restored as well as the new one drawn.
    SelectionResponse r = handle_selection_input(model, Input::MouseMove, 690, 490);
    EXPECT_EQ(r.repaint, Repaint::Magnifiers);
    EXPECT_EQ(r.old_magnifier, magnifier_rect(before));
    EXPECT_EQ(r.new_magnifier, magnifier_rect(model));
    // Onto a window: the hover frame appears.
    EXPECT_EQ(handle_selection_input(model, Input::MouseMove, 300, 200).repaint, Repaint::Whole);
    // Within the same window.
    EXPECT_EQ(handle_selection_input(model, Input::MouseMove, 310, 210).repaint, Repaint::Magnifiers);
    // Pressing starts an empty drag rectangle.
    r = handle_selection_input(model, Input::LeftDown, 310, 210);
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // window during a drag.
    EXPECT_TRUE(r.capture_mouse);
    EXPECT_EQ(r.repaint, Repaint::Whole);
    // Dragging changes the rectangle on every move.
    EXPECT_EQ(handle_selection_input(model, Input::MouseMove, 400, 400).repaint, Repaint::Whole);
    // Releasing where the last move was accepts the rectangle already on screen.
    r = handle_selection_input(model, Input::LeftUp, 400, 400);
    // The drag already ended at 400,400 with the last move, so the release changes the state but
    // not the picture.
    EXPECT_TRUE(model.done);
    EXPECT_TRUE(r.release_mouse);
    EXPECT_EQ(r.repaint, Repaint::Nothing);
    EXPECT_FALSE(r.paint_now);

    // Here no move comes between press and release. The screen still shows the empty rectangle
    // from the press, so accepting 90 x 90 needs a full repaint, done at once to show the final
    // selection.
    SelectionModel moved = make_model();
    handle_selection_input(moved, Input::LeftDown, 10, 10);
    r = handle_selection_input(moved, Input::LeftUp, 100, 100);
    EXPECT_EQ(r.repaint, Repaint::Whole);
    EXPECT_TRUE(r.paint_now);
    EXPECT_TRUE(r.release_mouse);
}

// Nothing lies under 700,500, so this click has no window to select. The mouse must be released
// all the same, or the capture would outlive the drag.
TEST(SelectionInputs, RefusedReleaseRepaintsWithoutAccepting) {
    SelectionModel model = make_model();
    handle_selection_input(model, Input::LeftDown, 700, 500);
    const SelectionResponse r = handle_selection_input(model, Input::LeftUp, 700, 500);
    EXPECT_TRUE(r.release_mouse);
    EXPECT_FALSE(r.paint_now);
    EXPECT_EQ(r.repaint, Repaint::Whole);  // the empty drag rectangle goes away
    EXPECT_FALSE(current_selection_rect(model));
}

TEST(Magnifier, FlipsNearTheRightAndBottomEdges) {
    struct Case {
        int32_t extent, cursor, start;
    } cases[] = {
        {800, 0, 24},    {800, -5, 24},   {800, 400, 424}, {800, 663, 687},  // 8 pixels left at the edge
        {800, 664, 535}, {800, 790, 661}, {800, 799, 670}, {800, 800, 670},  // clamped to the last pixel
        {100, 0, 0},     {100, 50, 0},    {100, 99, 0},    {129, 128, 0},     // never below 0
        {130, 129, 0},   {137, 0, 24},    {136, 0, 0},
    };
    for (const Case& c : cases) {
        SelectionModel model;
        model.width = c.extent;
        model.height = 600;
        model.cursor_x = c.cursor;
        model.cursor_y = 0;
        const Rect r = magnifier_rect(model);
        EXPECT_EQ(r.x(), c.start) << c.extent << " " << c.cursor;
        EXPECT_EQ(r.right(), c.start + 105);
        EXPECT_EQ(r.y(), 24);
        // The same rule applies vertically.
        std::swap(model.width, model.height);
        std::swap(model.cursor_x, model.cursor_y);
        EXPECT_EQ(magnifier_rect(model).y(), c.start) << c.extent << " " << c.cursor;
        EXPECT_EQ(magnifier_rect(model).bottom(), c.start + 105);
    }
}

TEST(Magnifier, SourceAndCrosshairFollowTheCursorPixel) {
    struct Case {
        int32_t x, y;
        Rect source;
        int32_t cross_x, cross_y;
    } cases[] = {
        {400, 300, {390, 290, 21, 21}, 424 + 52, 324 + 52},
        {0, 0, {0, 0, 11, 11}, 24 + 4, 24 + 4},
        {799, 599, {789, 589, 11, 11}, 670 + 100, 470 + 100},
        {5, 300, {0, 290, 16, 21}, 29 + 36, 324 + 52},
    };
    for (const Case& c : cases) {
        SelectionModel model = make_model();
        model.cursor_x = c.x;
        model.cursor_y = c.y;
        const MagnifierView view = magnifier_view(model);
        EXPECT_EQ(view.source_in_capture, c.source) << c.x << "," << c.y;
        EXPECT_EQ(view.cross_x, c.cross_x) << c.x << "," << c.y;
        EXPECT_EQ(view.cross_y, c.cross_y) << c.x << "," << c.y;
    }
}

TEST(SizeLabel, TextAndPlacement) {
    EXPECT_EQ(format_size_label(201, 151), " 201 × 151 ");
    EXPECT_EQ(format_size_label(1920, 1080), " 1920 × 1080 ");
    struct Case {
        Rect selection;
        Point origin;
    } cases[] = {
        {{100, 100, 50, 50}, {102, 78}},
        {{5, 23, 50, 50}, {7, 1}},   // just room above
        {{5, 22, 50, 50}, {7, 25}},  // no room: inside the top edge
        {{0, 0, 800, 600}, {2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(size_label_origin(c.selection), c.origin) << c.selection.y();
}

TEST(WindowFilter, OnlyOrdinaryVisibleWindowsInsideTheArea) {
    const ScreenRect area{-100, 50, 800, 600};  // a monitor left of and below the primary one
    auto facts = [] {
        WindowFacts f;
        f.visible = true;
        f.class_name = "Notepad";
        f.frame_in_screen = ScreenRect::from_edges(0, 100, 300, 400);
        return f;
    };
    struct Case {
        const char* name;
        WindowFacts facts;
        std::optional<Rect> offered;
    } cases[] = {
        {"ordinary", facts(), Rect{100, 50, 300, 300}},
        {"hidden", [&] { auto f = facts(); f.visible = false; return f; }(), std::nullopt},
        {"minimised", [&] { auto f = facts(); f.minimized = true; return f; }(), std::nullopt},
        {"tool window", [&] { auto f = facts(); f.tool_window = true; return f; }(), std::nullopt},
        {"cloaked", [&] { auto f = facts(); f.cloaked = true; return f; }(), std::nullopt},
        {"no rectangle", [&] { auto f = facts(); f.frame_in_screen.reset(); return f; }(), std::nullopt},
        {"desktop", [&] { auto f = facts(); f.class_name = "Progman"; return f; }(), std::nullopt},
        {"desktop worker", [&] { auto f = facts(); f.class_name = "WorkerW"; return f; }(), std::nullopt},
        {"taskbar", [&] { auto f = facts(); f.class_name = "Shell_TrayWnd"; return f; }(), std::nullopt},
        {"second taskbar", [&] { auto f = facts(); f.class_name = "Shell_SecondaryTrayWnd"; return f; }(),
         std::nullopt},
        {"class names are case-sensitive", [&] { auto f = facts(); f.class_name = "progman"; return f; }(),
         Rect{100, 50, 300, 300}},
        {"clipped to the area",
         [&] { auto f = facts(); f.frame_in_screen = ScreenRect::from_edges(-300, 0, 0, 2000); return f; }(),
         Rect{0, 0, 100, 600}},
        {"entirely outside",
         [&] { auto f = facts(); f.frame_in_screen = ScreenRect::from_edges(700, 100, 900, 300); return f; }(),
         std::nullopt},
        {"touching the right edge",
         [&] { auto f = facts(); f.frame_in_screen = ScreenRect::from_edges(700, 100, 700, 300); return f; }(),
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(candidate_window_rect(c.facts, area), c.offered) << c.name;
}

TEST(FrozenPicture, BecomesOpaqueRgba) {
    // The bytes run blue, green, red and one unused. The unused byte is 0 in one pixel and 99 in
    // the other, to show that it doesn't reach the alpha.
    const uint8_t bgrx[] = {1, 2, 3, 0, 10, 20, 30, 99};
    const RgbaBitmap image = bgrx_to_rgba(bgrx, 2, 1);
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(image.at(0, 0), (Rgba8{3, 2, 1, 255}));
    EXPECT_EQ(image.at(1, 0), (Rgba8{30, 20, 10, 255}));
}

// Counts the wake-ups, so that the test can match them against the outcomes sent.
class CountingRepaint : public RepaintTarget {
public:
    void request_repaint(std::string_view, std::chrono::milliseconds) override { ++count; }
    std::atomic<int> count{0};
};

TEST(SelectionReply, ExactlyOneOutcomeOnEveryPath) {
    enum class Path { SelectedThenFinish, FinishOnly, ReceiverGone, DroppedWithoutFinish };
    for (Path path : {Path::SelectedThenFinish, Path::FinishOnly, Path::ReceiverGone, Path::DroppedWithoutFinish}) {
        auto repaint = std::make_shared<CountingRepaint>();
        auto [tx, rx] = make_channel<CaptureOutcome>();
        {
            // The reply lives in this inner block so that its destructor has run, and the sending
            // end is gone, before the receiver is looked at.
            SelectionReply reply(std::move(tx), RepaintHandle(repaint));
            if (path == Path::ReceiverGone) rx.reset();
            if (path == Path::SelectedThenFinish) {
                reply.send_selected(CaptureSelected{{1, 2, 3, 4}, RgbaBitmap(3, 4)});
                EXPECT_TRUE(reply.sent());
            }
            // After a sent selection this failure must be swallowed; without one it is the outcome
            // itself.
            if (path != Path::DroppedWithoutFinish) reply.finish(CaptureFailed{"Захват экрана не удался"});
        }
        if (path == Path::ReceiverGone) {
            // The repaint is still requested when nobody is left to receive. There is no receiver
            // to read from, so the case ends here.
            EXPECT_EQ(repaint->count, 1);
            continue;
        }
        auto first = rx.try_recv();
        if (path == Path::DroppedWithoutFinish) {
            // The receiver reports this itself as an interrupted capture.
            EXPECT_TRUE(first.closed());
            // With no outcome sent there is nothing to wake anyone for.
            EXPECT_EQ(repaint->count, 0);
            continue;
        }
        ASSERT_TRUE(first.has_value());
        if (path == Path::SelectedThenFinish) {
            ASSERT_TRUE(std::holds_alternative<CaptureSelected>(*first.value));
            EXPECT_EQ(std::get<CaptureSelected>(*first.value).area, (ScreenRect{1, 2, 3, 4}));
        } else {
            ASSERT_TRUE(std::holds_alternative<CaptureFailed>(*first.value));
            EXPECT_EQ(std::get<CaptureFailed>(*first.value).text, "Захват экрана не удался");
        }
        // Closed rather than empty: the one outcome was taken and no second one can follow.
        EXPECT_TRUE(rx.try_recv().closed());
        EXPECT_EQ(repaint->count, 1);
    }
}

}  // namespace
}  // namespace zelmot
