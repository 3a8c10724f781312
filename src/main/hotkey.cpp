/*
 * Turns a combination text into the modifier bits, key code and id used for registration, and
 * turns a press into a capture command. The parser cuts the text at each '+', normalises the piece
 * and looks it up first among the modifiers, then through key_code. The first bad piece ends
 * parsing with an error text, and no state is kept between calls.
 */
#include "main/hotkey.h"

#include <array>
#include <cctype>


namespace zelmot {
namespace {

struct NamedKey {
    std::string_view name;
    uint32_t code;
};

struct NamedModifier {
    std::string_view name;
    uint32_t bit;
};

constexpr std::array<NamedModifier, 7> kModifiers = {{
    {"alt", kHotkeyAlt},
    {"ctrl", kHotkeyCtrl},
    {"control", kHotkeyCtrl},
    {"shift", kHotkeyShift},
    {"win", kHotkeyWin},
    {"super", kHotkeyWin},
    {"meta", kHotkeyWin},
}};

// Keys by name besides letters, digits and F1..F24.
constexpr std::array<NamedKey, 24> kNamedKeys = {{
    {"printscreen", 0x2C}, {"print", 0x2C},     {"space", 0x20},    {"enter", 0x0D},
    {"return", 0x0D},      {"tab", 0x09},       {"escape", 0x1B},   {"esc", 0x1B},
    {"backspace", 0x08},   {"delete", 0x2E},    {"insert", 0x2D},   {"home", 0x24},
    {"end", 0x23},         {"pageup", 0x21},    {"pagedown", 0x22}, {"up", 0x26},
    {"down", 0x28},        {"left", 0x25},      {"right", 0x27},    {"pause", 0x13},
    {"scrolllock", 0x91},  {"capslock", 0x14},  {"numlock", 0x90},  {"menu", 0x5D},
}};

// The casts to unsigned char matter: isspace and tolower are undefined for negative values, which
// bytes of non-ASCII text can be where char is signed.
std::string lower_trimmed(std::string_view part) {
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
    std::string out(part);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<uint32_t> key_code(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return uint32_t('A' + (c - 'a'));
        if (c >= '0' && c <= '9') return uint32_t(c);
    }
    // A name of two or three characters starting with 'f' is decided here and never reaches
    // kNamedKeys, so such a name added to the table would not be found.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        uint32_t n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + uint32_t(c - '0');
        }
        // F1 is 0x70, so "f24" gives 0x70 + 23 = 0x87. A leading zero, as in "f05", is refused.
        if (n >= 1 && n <= 24 && name[1] != '0') return 0x70 + n - 1;
        return std::nullopt;
    }
    for (const NamedKey& k : kNamedKeys) {
        if (k.name == name) return k.code;
    }
    return std::nullopt;
}

}  // namespace

std::expected<HotkeyCombo, std::string> parse_hotkey_combo(std::string_view text) {
    HotkeyCombo combo;
    std::optional<uint32_t> key;
    size_t start = 0;
    while (true) {
        const size_t plus = text.find('+', start);
        const std::string name = lower_trimmed(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
        // Empty text, a trailing '+' and a doubled '+' all end here, so the plus key cannot be
        // written as '+'.
        if (name.empty()) return std::unexpected(std::string("пустое имя клавиши в сочетании"));
        bool is_modifier = false;
        for (const NamedModifier& m : kModifiers) {
            if (m.name == name) {
                // Modifiers may stand before or after the key, and repeats merge: "ctrl+control+a"
                // sets one bit.
                combo.modifiers |= m.bit;
                is_modifier = true;
                break;
            }
        }
        if (!is_modifier) {
            if (key) return std::unexpected(std::string("в сочетании больше одной клавиши"));
            key = key_code(name);
            if (!key) return std::unexpected("неизвестная клавиша «" + name + "»");
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (!key) return std::unexpected(std::string("в сочетании нет клавиши"));
    // Key codes stay below 0x100, so the shifted modifiers never overlap them: "alt+printscreen"
    // gives 0x100 | 0x2C = 0x12C.
    combo.key = *key;
    // Unique per combination and inside the range RegisterHotKey allows applications.
    combo.id = (combo.modifiers << 8) | combo.key;
    return combo;
}

void handle_hotkey_event(const HotkeyEvent& event, const CommandSender& commands, const SharedFlag& capture_busy,
                         const RepaintHandle& repaint) {
    // Releases and presses during a running capture are dropped, not queued.
    if (!event.pressed || capture_busy.get()) return;
    commands.send(command(AppCommandTag::CaptureScreenshot));
    repaint.repaint();
}

}  // namespace zelmot
