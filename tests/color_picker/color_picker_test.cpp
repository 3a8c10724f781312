/*
 * Tests the colour picker's result encoding and its event handling without a window. An event goes
 * into PickerState::on_event, which returns an outcome or nothing; an outcome is also stored in
 * the state's result and disarms the picker. The stored result is a single 64-bit value that
 * take_picker_result reads and resets to pending, so each outcome is delivered once.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "color_picker/color_picker.h"

namespace zelmot {
namespace {

// The low 32 bits hold the kind and the high 32 the colour. Pending has all low bits set, while a
// picked colour has kind 0. Black still differs from an all-zero value, because its alpha of 255
// gives 0xFF000000 in the high half.
TEST(PickerResult, EncodesKindLowAndColourHigh) {
    struct Case {
        const char* name;
        PickerResult result;
        uint64_t bits;
        PickerKind kind;
    } cases[] = {
        {"pending by default", PickerResult{}, 0x00000000FFFFFFFFull, PickerKind::Pending},
        {"cancelled", PickerResult::of(PickerKind::Cancelled), 1, PickerKind::Cancelled},
        {"failed", PickerResult::of(PickerKind::Failed), 2, PickerKind::Failed},
        {"picked red", PickerResult::picked(0xFF, 0, 0), 0xFF0000FF00000000ull, PickerKind::Picked},
        {"picked blue", PickerResult::picked(0, 0, 0xFF), 0xFFFF000000000000ull, PickerKind::Picked},
        {"picked black is not pending", PickerResult::picked(0, 0, 0), 0xFF00000000000000ull, PickerKind::Picked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.bits, c.bits) << c.name;
        EXPECT_EQ(c.result.kind(), c.kind) << c.name;
    }
}

TEST(PickerResult, ColourBytesReadRedGreenBlueAlphaInMemoryOrder) {
    const PickerResult r = PickerResult::picked(0x12, 0x34, 0x56);
    // Red is the lowest byte and alpha the highest, so 0x12, 0x34, 0x56 reads backwards as
    // 0xFF563412.
    EXPECT_EQ(r.colorref(), 0xFF563412u);
    EXPECT_EQ(r.color(), (Rgba8{0x12, 0x34, 0x56, 0xFF}));
    const uint32_t colorref = r.colorref();
    uint8_t bytes[4];
    std::memcpy(bytes, &colorref, 4);  // little-endian, as on Windows
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x56);
    EXPECT_EQ(bytes[3], 0xFF);
}

TEST(PickerResult, TakingLeavesPendingBehind) {
    PickerResult slot = PickerResult::picked(1, 2, 3);
    EXPECT_EQ(take_picker_result(slot), PickerResult::picked(1, 2, 3));
    EXPECT_EQ(slot.kind(), PickerKind::Pending);
    EXPECT_EQ(take_picker_result(slot).kind(), PickerKind::Pending);
}

TEST(PickerState, EventsEndThePickerOrLeaveItOpen) {
    constexpr Rgba8 kPixel{10, 20, 30, 255};
    const auto cancelled = PickerResult::of(PickerKind::Cancelled);
    struct Case {
        const char* name;
        PickerEvent event;
        bool armed;
        // No pixel means that the screen could not be read, which matters for the left click
        // alone. No outcome means that the picker stays open.
        std::optional<Rgba8> pixel;
        std::optional<PickerResult> outcome;
    } cases[] = {
        {"click reads the pixel", PickerEvent::LeftButtonUp, true, kPixel, PickerResult::picked(10, 20, 30)},
        {"unreadable pixel fails", PickerEvent::LeftButtonUp, true, std::nullopt, PickerResult::of(PickerKind::Failed)},
        {"right button", PickerEvent::RightButtonUp, true, {}, cancelled},
        {"escape", PickerEvent::EscapeKey, true, {}, cancelled},
        {"other key", PickerEvent::OtherKey, true, {}, std::nullopt},
        {"close", PickerEvent::CloseRequest, true, {}, cancelled},
        {"display change", PickerEvent::DisplayChange, true, {}, cancelled},
        {"deactivated while armed", PickerEvent::Deactivated, true, {}, cancelled},
        {"deactivated before armed", PickerEvent::Deactivated, false, {}, std::nullopt},
        {"activated", PickerEvent::OtherActivation, true, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        PickerState state;
        state.armed = c.armed;
        EXPECT_EQ(state.on_event(c.event, c.pixel), c.outcome) << c.name;
        if (c.outcome) {
            EXPECT_EQ(state.result, *c.outcome) << c.name;
            EXPECT_FALSE(state.armed) << c.name;
        } else {
            // An event without an outcome must leave both the result and the armed flag as they
            // were.
            EXPECT_EQ(state.result.kind(), PickerKind::Pending) << c.name;
            EXPECT_EQ(state.armed, c.armed) << c.name;
        }
    }
}

TEST(PickerState, ALaterOutcomeReplacesAnUntakenOneAndDisarms) {
    PickerState state;
    state.armed = true;
    state.on_event(PickerEvent::LeftButtonUp, Rgba8{1, 2, 3, 255});
    // Once an outcome is stored, losing the activation no longer cancels.
    EXPECT_EQ(state.on_event(PickerEvent::Deactivated), std::nullopt);
    EXPECT_EQ(state.result, PickerResult::picked(1, 2, 3));
    // Unlike a deactivation, a close request counts even when the picker is disarmed, so it
    // overwrites the colour nobody has taken yet.
    state.on_event(PickerEvent::CloseRequest);
    EXPECT_EQ(state.result.kind(), PickerKind::Cancelled);
}

}  // namespace
}  // namespace zelmot
