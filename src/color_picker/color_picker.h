// The screen colour picker's outcome and its reaction to the window's events, without the
// window. The window lives in color_picker_win.h.
#pragma once

#include <cstdint>
#include <optional>

#include "base/rgba_bitmap.h"

namespace zelmot {

enum class PickerKind : uint32_t { Picked = 0, Cancelled = 1, Failed = 2, Pending = 0xFFFFFFFF };

// One 64-bit value, so the picker can store it and the editor take it with a plain exchange:
// the low half is the kind, the high half the colour as a COLORREF whose top byte is 0xFF,
// so its four bytes in memory order read red, green, blue, alpha 255.
struct PickerResult {
    uint64_t bits = uint64_t(PickerKind::Pending);

    static constexpr PickerResult of(PickerKind kind) { return {uint64_t(uint32_t(kind))}; }
    static constexpr PickerResult picked(uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t colorref = 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | r;
        return {uint64_t(colorref) << 32 | uint32_t(PickerKind::Picked)};
    }

    constexpr PickerKind kind() const {
        switch (uint32_t(bits)) {
        case uint32_t(PickerKind::Picked): return PickerKind::Picked;
        case uint32_t(PickerKind::Cancelled): return PickerKind::Cancelled;
        case uint32_t(PickerKind::Pending): return PickerKind::Pending;
        default: return PickerKind::Failed;  // no other value is ever stored
        }
    }
    constexpr uint32_t colorref() const { return uint32_t(bits >> 32); }
    // The picked colour; alpha comes from the colour bits (255 for a pick, 0 otherwise).
    constexpr Rgba8 color() const {
        const uint32_t c = colorref();
        return {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    }
    bool operator==(const PickerResult&) const = default;
};

// Takes the outcome, leaving pending in its place.
inline PickerResult take_picker_result(PickerResult& slot) {
    const PickerResult old = slot;
    slot = PickerResult{};
    return old;
}

// What reaches the picker window, as far as its outcome is concerned.
enum class PickerEvent {
    LeftButtonUp,
    RightButtonUp,
    EscapeKey,
    OtherKey,
    CloseRequest,
    DisplayChange,
    Deactivated,
    OtherActivation,
};

// The picker's own record beside the window: its outcome and whether losing the
// activation cancels (only once it has become the foreground window).
struct PickerState {
    PickerResult result;
    bool armed = false;

    // The outcome an event ends the picker with, none when the event leaves it open.
    // `pixel` is the screen pixel read for a left click (none when it could not be read).
    // Every outcome disarms the picker and replaces an outcome not yet taken.
    std::optional<PickerResult> on_event(PickerEvent event, std::optional<Rgba8> pixel = std::nullopt);
};

// The open picker as the editor holds it; dropping it closes the picker.
class ColorPicker {
public:
    virtual ~ColorPicker() = default;
    // The outcome so far (pending while the user has not chosen), leaving pending behind.
    virtual PickerResult take_result() = 0;
};

}  // namespace zelmot
