// Global screenshot hotkey: combination texts ("alt+printscreen"), the texts reported when
// registration fails and the rule for acting on a press. The registry itself is the
// platform's (RegisterHotKey on a hidden window).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_command.h"
#include "base/repaint.h"
#include "base/shared_flag.h"

namespace zelmot {

// Modifier bits as RegisterHotKey takes them.
inline constexpr uint32_t kHotkeyAlt = 0x0001;
inline constexpr uint32_t kHotkeyCtrl = 0x0002;
inline constexpr uint32_t kHotkeyShift = 0x0004;
inline constexpr uint32_t kHotkeyWin = 0x0008;

struct HotkeyCombo {
    uint32_t modifiers = 0;  // kHotkey* bits
    uint32_t key = 0;        // Windows virtual-key code
    uint32_t id = 0;         // registration identifier, derived from modifiers and key

    bool operator==(const HotkeyCombo&) const = default;
};

// Parses "mod+mod+key": names separated by '+', letter case and blanks around names ignored,
// at most one key besides the modifiers alt, ctrl (control), shift and win (super, meta).
std::expected<HotkeyCombo, std::string> parse_hotkey_combo(std::string_view text);

inline constexpr const char* kHotkeyRegisterFailed = "Не удалось зарегистрировать глобальную клавишу";
inline constexpr const char* kHotkeysUnavailable = "Глобальные клавиши недоступны";

struct HotkeyEvent {
    uint32_t id = 0;  // not checked: the registry holds only the screenshot hotkey
    bool pressed = true;
};

// A press while no capture is under way sends CaptureScreenshot and asks for a repaint.
void handle_hotkey_event(const HotkeyEvent& event, const CommandSender& commands, const SharedFlag& capture_busy,
                         const RepaintHandle& repaint);

}  // namespace zelmot
