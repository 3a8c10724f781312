/*
 * Lets one key press trigger one action by listing the keys already taken, a list that lapses when
 * the frame or the ImGui context changes.
 */
#include "editor/editor_keys_gui.h"

#include <algorithm>
#include <vector>

#include "host/gui_memory.h"

namespace zelmot {

namespace {

constexpr std::string_view kConsumedKeysId = "editor-consumed-keys";

struct ConsumedKeys {
    // Frame counts belong to a context, so two contexts may show the same number.
    ImGuiContext* context = nullptr;
    int frame = -1;
    std::vector<int> keys;
};

}  // namespace

bool consume_key_index(int key_index, KeyChord chord) {
    if (key_index < 0) return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (!chord_matches(chord, io.KeyCtrl, io.KeyShift) || !ImGui::IsKeyPressed(key_index, false)) return false;
    GuiMemory& store = gui_memory();
    ConsumedKeys* consumed = store.get<ConsumedKeys>(kConsumedKeysId);
    if (!consumed) consumed = &store.put(kConsumedKeysId, ConsumedKeys{});
    if (consumed->context != ImGui::GetCurrentContext() || consumed->frame != ImGui::GetFrameCount()) {
        *consumed = {ImGui::GetCurrentContext(), ImGui::GetFrameCount(), {}};
    }
    // Modifiers are not recorded: ask for Ctrl+Shift+Z before Ctrl+Z, which also matches with
    // Shift held.
    if (std::find(consumed->keys.begin(), consumed->keys.end(), key_index) != consumed->keys.end()) return false;
    consumed->keys.push_back(key_index);
    return true;
}

}  // namespace zelmot
