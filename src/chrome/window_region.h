// Window regions made of rounded rectangles, and the per-thread slots that carry a region
// (or the editor's presentation signal) from a call to the window message that applies it.
// The Win32 side (window_region_win) only creates, combines and sets GDI regions; the row
// maths and the ownership rules live here so that no path can leak a region.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "base/native_window.h"

namespace zelmot {

// One panel's shape in physical pixels of the window's client area.
struct RoundedRect {
    int32_t left = 0;    // inclusive
    int32_t top = 0;     // inclusive
    int32_t right = 0;   // exclusive
    int32_t bottom = 0;  // exclusive
    int32_t diameter = 0;  // corner diameter; 0 or 1 gives square corners
    bool operator==(const RoundedRect&) const = default;
};

// The rectangles whose union is the rounded shape: first the full-width middle band, then
// for each arc row from the outer edge inwards the top row and its mirrored bottom row.
struct RoundedShape {
    Rect band;
    std::vector<Rect> rows;
};

RoundedShape rounded_shape(const RoundedRect& rect);

// How far row `row` (0 = the outermost) of an arc of radius `radius` is inset from the side.
int32_t rounded_row_inset(int32_t radius, int32_t row);

// A GDI region handle as platform-free code sees it, with the function that deletes it.
using RegionHandle = void*;
using RegionDeleter = void (*)(RegionHandle);

// Owns one region and deletes it when dropped, unless it was released to a new owner.
class OwnedRegion {
public:
    OwnedRegion() = default;
    OwnedRegion(RegionHandle handle, RegionDeleter deleter) : handle_(handle), deleter_(deleter) {}
    OwnedRegion(OwnedRegion&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), deleter_(other.deleter_) {}
    OwnedRegion& operator=(OwnedRegion&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
            deleter_ = other.deleter_;
        }
        return *this;
    }
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
    ~OwnedRegion() { reset(); }

    RegionHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Hands the region to a new owner (the window, or the caller again).
    RegionHandle release() { return std::exchange(handle_, nullptr); }
    void reset() {
        if (handle_ && deleter_) deleter_(handle_);
        handle_ = nullptr;
    }

private:
    RegionHandle handle_ = nullptr;
    RegionDeleter deleter_ = nullptr;
};

// A region waiting for its window's "apply pending region" message.
struct PendingRegion {
    OwnedRegion region;
    bool apply_at_once = false;  // apply without waiting for composed frames
};

// One value meant for one window, kept until that window's message takes it. Whatever the
// slot drops (replaced, discarded, or at the thread's end) is destroyed by its owner type.
template <typename T>
class WindowSlot {
public:
    // Stores the value, dropping the previous one. True when the previous value was meant
    // for the same window, so the message already posted to it will deliver the new one.
    bool store(NativeWindow window, T value) {
        const bool same_window = value_.has_value() && window_ == window;
        value_.reset();
        window_ = window;
        value_.emplace(std::move(value));
        return same_window;
    }
    // The value for this window; a value for another window stays in place.
    std::optional<T> take_for(NativeWindow window) {
        if (!value_ || window_ != window) return std::nullopt;
        return take();
    }
    // Takes the value out whatever window it is for (a post that failed).
    std::optional<T> take() {
        std::optional<T> out = std::move(value_);
        value_.reset();
        window_ = nullptr;
        return out;
    }
    bool holds_for(NativeWindow window) const { return value_.has_value() && window_ == window; }
    bool empty() const { return !value_.has_value(); }

private:
    NativeWindow window_ = nullptr;
    std::optional<T> value_;
};

}  // namespace zelmot
