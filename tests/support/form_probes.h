// Probes for the windows' bodies under the headless renderer: where a widget was drawn,
// found from the colour its shape was filled with, and clicks as a user gives them.
#pragma once

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/headless_gui.h"

namespace zelmot::test {

// The bounds of each shape in `list` filled with exactly `colour` (vertices of one shape
// lie close together in the vertex buffer; anti-aliasing fringes sit between them).
inline std::vector<ImRect> filled_shapes(const ImDrawList* list, ImU32 colour) {
    std::vector<ImRect> shapes;
    int last = -100;
    for (int i = 0; i < list->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = list->VtxBuffer[i];
        if (v.col != colour) continue;
        if (i - last > 2 || shapes.empty()) {
            shapes.emplace_back(v.pos, v.pos);
        } else {
            shapes.back().Add(v.pos);
        }
        last = i;
    }
    // Anti-aliased fills put their solid vertices half a point inside the shape's edge.
    for (ImRect& r : shapes) r.Expand(0.5f);
    return shapes;
}

// Every window's shapes of that colour, in drawing order.
inline std::vector<ImRect> filled_shapes_anywhere(ImGuiContext* context, ImU32 colour) {
    std::vector<ImRect> all;
    for (ImGuiWindow* w : context->Windows) {
        if (!w->Active) continue;
        for (const ImRect& r : filled_shapes(w->DrawList, colour)) all.push_back(r);
    }
    return all;
}

// The fill colour a widget gets in this look, read from a widget drawn alone.
inline ImU32 fill_of(HeadlessTextures& textures, bool dark, const std::function<void()>& widget) {
    HeadlessWindow scratch(textures, 200, 100, dark);
    ImU32 colour = 0;
    scratch.frame([&] {
        const ImDrawList* list = ImGui::GetWindowDrawList();
        const int first = list->VtxBuffer.Size;
        widget();
        if (list->VtxBuffer.Size > first) colour = list->VtxBuffer[first].col;
    });
    return colour;
}

inline ImVec2 centre(const ImRect& r) { return r.GetCenter(); }

// Press and release over a point, one frame each, then a frame at rest.
inline void click_at(HeadlessWindow& window, const std::function<void()>& body, ImVec2 at) {
    window.frame(body, {at, false});
    window.frame(body, {at, true});
    window.frame(body, {at, false});
    window.frame(body, {at, false});
}

// Clicks row `row` of the open combo box's list.
inline void choose_list_row(HeadlessWindow& window, const std::function<void()>& body, int row) {
    ImGuiContext& g = *window.context();
    ASSERT_GT(g.OpenPopupStack.Size, 0);
    ImGuiWindow* list = g.OpenPopupStack.back().Window;
    ASSERT_NE(list, nullptr);
    const float line = g.FontSize, spacing = g.Style.ItemSpacing.y;
    click_at(window, body,
             ImVec2(list->DC.CursorStartPos.x + 20, list->DC.CursorStartPos.y + float(row) * (line + spacing) + line * 0.5f));
}

// A key pressed for one frame (Dear ImGui 1.86 keys by index).
inline void press_key(HeadlessWindow& window, const std::function<void()>& body, ImGuiKey key) {
    ImGui::SetCurrentContext(window.context());
    ImGuiIO& io = ImGui::GetIO();
    const int index = 300 + int(key);  // outside the character range
    io.KeyMap[key] = index;
    io.KeysDown[index] = true;
    window.frame(body);
    ImGui::SetCurrentContext(window.context());
    ImGui::GetIO().KeysDown[index] = false;
    window.frame(body);
}

}  // namespace zelmot::test
