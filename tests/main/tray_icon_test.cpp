/*
 * Checks how tray icon events turn into program commands, first as a plain mapping from an event
 * and the click setting to an optional command, then through the handler that sends the result.
 * The handler test uses a real channel and a repaint target that counts requests, and calls the
 * handler directly, with no icon or window involved.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "main/tray_icon_event.h"

namespace zelmot {
namespace {

TEST(TrayIconEvent, OnlyReleasesOfLeftAndRightSendCommands) {
    using K = TrayEventKind;
    using B = TrayButton;
    using S = TrayButtonState;
    struct Case {
        const char* name;
        TrayIconEvent event;
        bool tray_click_captures;
        std::optional<AppCommand> expected;
    };
    // NaN has no integer value, so the clamping row passes it as y and expects 0, while 1e12 lies
    // above the int range and ends at 2147483647. Ordinary values lose their fraction toward zero:
    // 1500.9 becomes 1500 and -3.7 becomes -3, not -4.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"left release shows", {K::Click, B::Left, S::Up, 10, 20}, false, command(AppCommandTag::Show)},
        {"left release captures", {K::Click, B::Left, S::Up, 10, 20}, true, command(AppCommandTag::CaptureScreenshot)},
        {"right release opens the menu", {K::Click, B::Right, S::Up, 1500.9, -3.7}, false, show_tray_menu_command(1500, -3)},
        {"menu point clamps", {K::Click, B::Right, S::Up, 1e12, nan}, true, show_tray_menu_command(2147483647, 0)},
        {"left press", {K::Click, B::Left, S::Down}, false, std::nullopt},
        {"right press", {K::Click, B::Right, S::Down}, true, std::nullopt},
        {"middle release", {K::Click, B::Middle, S::Up}, false, std::nullopt},
        {"double click", {K::DoubleClick, B::Left, S::Up}, false, std::nullopt},
        {"pointer enter", {K::Enter, B::Left, S::Up}, false, std::nullopt},
        {"pointer move", {K::Move, B::Left, S::Up}, false, std::nullopt},
        {"pointer leave", {K::Leave, B::Right, S::Up}, false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tray_event_command(c.event, c.tray_click_captures), c.expected) << c.name;
}

class CountingRepaint : public RepaintTarget {
public:
    int count = 0;
    void request_repaint(std::string_view, std::chrono::milliseconds) override { ++count; }
};

TEST(TrayIconEvent, HandlerReadsTheLiveFlagAndRepaintsAfterSending) {
    auto [tx, rx] = make_channel<AppCommand>();
    auto target = std::make_shared<CountingRepaint>();
    SharedFlag tray_click(false);
    const TrayIconEvent left_up{TrayEventKind::Click, TrayButton::Left, TrayButtonState::Up};
    handle_tray_icon_event(left_up, tx, RepaintHandle(target), tray_click);
    tray_click.set(true);  // the preferences changed the setting: no restart needed
    handle_tray_icon_event(left_up, tx, RepaintHandle(target), tray_click);
    handle_tray_icon_event({TrayEventKind::Click, TrayButton::Left, TrayButtonState::Down}, tx, RepaintHandle(target),
                           tray_click);
    // The same release gives two different commands in sending order, which shows that the flag is
    // read for each event.
    EXPECT_EQ(rx.try_recv().value, command(AppCommandTag::Show));
    EXPECT_EQ(rx.try_recv().value, command(AppCommandTag::CaptureScreenshot));
    EXPECT_FALSE(rx.try_recv().has_value());
    // Two releases, two requests: the press neither sends a command nor asks for a repaint.
    EXPECT_EQ(target->count, 2);
    rx.reset();
    handle_tray_icon_event(left_up, tx, RepaintHandle(target), tray_click);  // receiver gone: ignored
    // The failed send does not hold back the repaint request, so the count goes from 2 to 3.
    EXPECT_EQ(target->count, 3);
}

}  // namespace
}  // namespace zelmot
