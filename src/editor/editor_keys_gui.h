// Key presses of one editor frame. A press that a widget or a shortcut takes is consumed:
// no later caller in the same frame sees it, so one press triggers one action.
#pragma once

#include <imgui.h>

namespace zelmot {

// Ctrl in the state given and Shift held when the chord names it; an extra Shift or Alt
// does not prevent a match.
struct KeyChord {
    bool ctrl = false;
    bool shift = false;
};
inline constexpr bool chord_matches(KeyChord chord, bool ctrl, bool shift) {
    return ctrl == chord.ctrl && (!chord.shift || shift);
}

// True when the key (an index of the toolkit's key array, such as 'S') was pressed this frame
// with the chord's modifiers and no earlier caller of the frame consumed it; it is consumed then.
bool consume_key_index(int key_index, KeyChord chord);
// The same for a key the toolkit names (ImGuiKey_Escape, ImGuiKey_Z).
inline bool consume_key(ImGuiKey key, KeyChord chord) { return consume_key_index(ImGui::GetKeyIndex(key), chord); }

}  // namespace zelmot
