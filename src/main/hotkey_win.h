// The global-hotkey registry: a hidden message window on the main thread on which the
// screenshot hotkey is registered; its WM_HOTKEY presses go to the process's hotkey handler.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/unique_handles_win.h"
#include "main/hotkey.h"

namespace zelmot {

using HotkeyEventHandler = std::function<void(const HotkeyEvent&)>;

// Main thread only; may be installed before the registry exists.
void set_hotkey_event_handler(HotkeyEventHandler handler);

class HotkeyWindow {
public:
    // None when the window cannot be created.
    static std::unique_ptr<HotkeyWindow> create();
    HotkeyWindow(const HotkeyWindow&) = delete;
    HotkeyWindow& operator=(const HotkeyWindow&) = delete;

    // Parses the combination and registers it; the error is the parser's or the system's.
    std::expected<HotkeyCombo, std::string> register_combo(std::string_view combo);
    void unregister(uint32_t id);

private:
    explicit HotkeyWindow(UniqueWindow window) : window_(std::move(window)) {}
    UniqueWindow window_;
};

}  // namespace zelmot
