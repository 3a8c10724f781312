/*
 * Runs the inline text editor and the badge number editor through ImGui frames in a headless
 * window. Each test wraps its widget in a body function, and the fixture's helpers put mouse, keys
 * and characters into the window's ImGui context before a frame draws that body. Results are read
 * after the frame, sometimes one frame later. The macro has to come before the first ImGui header,
 * because the drag test adds ImVec2 values.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "editor/tool_options_gui.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "editor/editor_keys_gui.h"
#include "support/headless_gui.h"

namespace zelmot {
namespace {

using test::HeadlessTextures;
using test::HeadlessWindow;

// Slots in KeysDown, which mean Enter and Escape to ImGui only through the KeyMap entries set in
// the constructor.
constexpr int kEnter = 13, kEscape = 27;

class InlineEditors : public ::testing::Test {
protected:
    InlineEditors() {
        ImGui::SetCurrentContext(window.context());
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        io.KeyMap[ImGuiKey_KeyPadEnter] = kEnter;
        io.KeyMap[ImGuiKey_Escape] = kEscape;
    }
    // By default the mouse is outside the window, so no widget is hovered.
    void frame(const std::function<void()>& body, ImVec2 mouse = {-100, -100}, bool down = false, double dt = 1.0 / 60) {
        window.frame(body, {mouse, down}, dt);
    }
    // Holds the key for exactly one frame. The release is seen by the next frame, so a second
    // press needs no extra step.
    void press(const std::function<void()>& body, int key, bool ctrl = false) {
        ImGui::SetCurrentContext(window.context());
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[key] = true;
        frame(body);
        ImGui::SetCurrentContext(window.context());
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
    }
    // Only queues the characters; the field takes them in during the next frame.
    void type(const char* text) {
        ImGui::SetCurrentContext(window.context());
        ImGui::GetIO().AddInputCharactersUTF8(text);
    }

    // Must stay above the window, whose initialiser uses it.
    HeadlessTextures textures;
    HeadlessWindow window{textures, 400, 200};
};

TEST_F(InlineEditors, CtrlEnterAppliesWithoutANewLineAndTakesThePressFromLaterShortcuts) {
    std::string text;
    InlineTextResult result;
    bool later_saw_enter = false;
    bool focus = true;
    auto body = [&] {
        // std::exchange asks for the focus in one frame only and then clears the flag.
        result = show_inline_text_editor(text, 20, std::exchange(focus, false));
        // Runs after the editor in the same frame, in the place of a later shortcut, and sees the
        // press only if the editor left it.
        later_saw_enter = consume_key(ImGuiKey_Enter, {.ctrl = true});
    };
    // The first frame asks for the focus and the second lets the field become active before
    // characters arrive.
    frame(body);
    frame(body);
    type("Да");
    frame(body);
    EXPECT_EQ(text, "Да");
    EXPECT_TRUE(result.field.focused);
    EXPECT_FALSE(result.applied);
    press(body, kEnter, true);
    EXPECT_TRUE(result.applied);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(later_saw_enter) << "the text editor consumed Ctrl+Enter";
    EXPECT_EQ(text, "Да") << "no line feed";

    // A plain Enter is a new line, Escape cancels.
    focus = true;
    frame(body);
    frame(body);
    press(body, kEnter);
    EXPECT_FALSE(result.applied);
    frame(body);
    EXPECT_EQ(text, "Да\n");
    press(body, kEscape);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.applied);
}

TEST_F(InlineEditors, TheBadgeNumberStaysWithinOneTo999WhateverIsDraggedOrTyped) {
    int32_t number = 7;
    bool applied = false;
    // The editor is called first on purpose: with applied on the left, || would skip drawing it
    // once applied was true.
    auto body = [&] { applied = show_number_editor(number) || applied; };
    frame(body);
    // The field follows the label on the first line; the button is under it.
    const ImVec2 field(ImGui::CalcTextSize("Номер").x + 8 + 45 + 8, 8 + 15);
    struct Drag {
        float dx;
        int32_t number;
    } drags[] = {{-2000, 1}, {4000, 999}};
    for (const Drag& d : drags) {
        frame(body, field);
        frame(body, field, true);
        // The drag moves in 20 steps with the button held. It runs far past each limit, and the
        // number must stop at 1 or 999.
        for (int i = 1; i <= 20; ++i) frame(body, field + ImVec2(d.dx * float(i) / 20, 0), true);
        frame(body, field + ImVec2(d.dx, 0));
        EXPECT_EQ(number, d.number) << d.dx;
        // A full second away from the field keeps the next click from counting as a double click
        // with this one.
        frame(body, {0, 0}, false, 1.0);
    }
    struct Typed {
        const char* text;
        int32_t number;
    } typed[] = {{"5000", 999}, {"0", 1}, {"-3", 1}, {"42", 42}};
    for (const Typed& t : typed) {
        // A double click turns the field into a text box.
        frame(body, field);
        frame(body, field, true);
        frame(body, field);
        frame(body, field, true);
        frame(body, field);
        ImGui::SetCurrentContext(window.context());
        ImGui::GetIO().KeyCtrl = true;  // select all, then replace it
        ImGui::GetIO().KeyMap[ImGuiKey_A] = 'A';
        ImGui::GetIO().KeysDown['A'] = true;
        frame(body, field);
        ImGui::SetCurrentContext(window.context());
        ImGui::GetIO().KeysDown['A'] = false;
        ImGui::GetIO().KeyCtrl = false;
        type(t.text);
        frame(body, field);
        press(body, kEnter);
        frame(body, field);
        // Typed values are limited as well: 5000 ends as 999 and -3 as 1.
        EXPECT_EQ(number, t.number) << t.text;
        frame(body, {0, 0}, false, 1.0);
    }
    // Neither dragging nor Enter in the field reports the number as applied.
    EXPECT_FALSE(applied);
}

}  // namespace
}  // namespace zelmot
