// The screen colour picker: an almost invisible topmost window over the whole virtual
// desktop that catches one click and reads the live screen pixel under it. Main thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "color_picker/color_picker.h"
#include "base/repaint.h"
#include "base/unique_handles_win.h"

namespace zelmot {

inline constexpr wchar_t kColorPickerWindowClass[] = L"ZelmotikColorPicker";

// The window's record: given as its creation parameter, kept in its user data.
struct ColorPickerState {
    RepaintHandle repaint;  // wakes the window that polls the outcome
    std::string viewport;   // that window's id
    PickerState picker;
    bool window_destroyed = false;  // set in WM_NCDESTROY: its owner may destroy it first
};

// The open picker: owns its state and its window; dropping it destroys the window first,
// unless the window is already gone (a handle of a destroyed window may name another by then).
class ColorPickerHandle final : public ColorPicker {
public:
    ColorPickerHandle(std::unique_ptr<ColorPickerState> state, UniqueWindow window)
        : state_(std::move(state)), window_(std::move(window)) {}
    ColorPickerHandle(const ColorPickerHandle&) = delete;
    ColorPickerHandle& operator=(const ColorPickerHandle&) = delete;
    ~ColorPickerHandle() override;

    PickerResult take_result() override { return take_picker_result(state_->picker.result); }
    HWND window() const { return window_.get(); }
    // False once the window is gone, also when its owner destroyed it with itself.
    bool window_exists() const { return window_ && !state_->window_destroyed; }

private:
    std::unique_ptr<ColorPickerState> state_;
    UniqueWindow window_;
};

// None when there is no owner, the window cannot be made or it does not become the
// foreground window. `viewport` is the GUI window to repaint once an outcome is stored.
std::unique_ptr<ColorPickerHandle> start_color_picker(HWND owner, RepaintHandle repaint, std::string viewport);

}  // namespace zelmot
