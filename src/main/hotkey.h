// Global screenshot hotkey: combination texts ("alt+printscreen") and their registration.
// The registry itself is the platform's (RegisterHotKey on a hidden window); the rules of
// when to register, unregister and what to report live here so they run without Windows.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zelmot {

struct Settings;

// Modifier bits as RegisterHotKey takes them.
inline constexpr uint32_t kHotkeyAlt = 0x0001;
inline constexpr uint32_t kHotkeyCtrl = 0x0002;
inline constexpr uint32_t kHotkeyShift = 0x0004;
inline constexpr uint32_t kHotkeyWin = 0x0008;

struct HotkeyCombo {
    uint32_t modifiers = 0;  // kHotkey* bits
    uint32_t key = 0;        // Windows virtual-key code
    int32_t id = 0;          // registration identifier, derived from modifiers and key

    bool operator==(const HotkeyCombo&) const = default;
};

// Parses "mod+mod+key": names separated by '+', letter case and blanks around names ignored,
// at most one key besides the modifiers alt, ctrl (control), shift and win (super, meta).
std::expected<HotkeyCombo, std::string> parse_hotkey_combo(std::string_view text);

inline constexpr const char* kHotkeyRegisterFailed = "Не удалось зарегистрировать глобальную клавишу";
inline constexpr const char* kHotkeysUnavailable = "Глобальные клавиши недоступны";

// The system-wide registry of the one screenshot hotkey.
class HotkeyRegistry {
public:
    virtual ~HotkeyRegistry() = default;
    // Fails when the system refuses, typically because another program holds the combination.
    virtual std::expected<void, std::string> register_hotkey(const HotkeyCombo& combo) = 0;
    virtual void unregister_hotkey(const HotkeyCombo& combo) = 0;
};

// (Re)registers the screenshot hotkey from the settings. `registry` null means the platform
// had none. Failures only replace `status`; turning the hotkey off leaves it alone.
void register_global_hotkey(HotkeyRegistry* registry, std::optional<HotkeyCombo>& registered,
                            const Settings& settings, std::string& status);

// A hotkey event is acted on only when pressed and no capture is under way.
inline bool hotkey_event_starts_capture(bool pressed, bool capture_busy) { return pressed && !capture_busy; }

}  // namespace zelmot
