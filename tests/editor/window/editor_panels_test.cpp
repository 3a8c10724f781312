/*
 * Drives the editor's tool and action panels in a headless ImGui window, with simulated mouse and
 * key frames, and checks the document, the recorded host calls and the panel geometry. The
 * fixture's body() draws the three panel groups each frame and refreshes the tools rectangle and
 * the shapes, from which the helpers work out where to click. Tests therefore draw a few frames
 * before the first click. Some tests set viewport_body to run the whole editor viewport instead.
 * The define below has to precede the ImGui headers, because the vector arithmetic on ImVec2
 * depends on it.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "editor/window/editor_panels_gui.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <imgui_internal.h>

#include <fmt/format.h>

#include "chrome/look_kit.h"
#include "editor/editor_canvas_gui.h"
#include "editor/editor_document.h"
#include "editor/tool_palette_gui.h"
#include "forms/color_dialog_gui.h"
#include "support/form_probes.h"
#include "support/editor_fakes.h"
#include "support/headless_gui.h"
#include "editor/window/editor_window_gui.h"
#include "host/gui_memory.h"
#include "support/scene.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using test::FrameInput;
using test::HeadlessTextures;
using test::HeadlessWindow;

constexpr Rgba8 kGrey{128, 128, 128, 255};

// Counts the host calls instead of performing them, so a test can tell one call from none or two.
// The save modes are kept in call order.
struct RecordedActions final : EditorActions {
    int closes = 0, copies = 0, ocr = 0;
    std::vector<SaveMode> saves;
    void close_editor() override { ++closes; }
    void copy_image_and_close_editor() override { ++copies; }
    void start_saving_image(SaveMode mode) override { saves.push_back(mode); }
    void start_ocr_from_editor() override { ++ocr; }
};

// Floating areas without padding or background, as the editor window makes them.
constexpr ImGuiWindowFlags kAreaFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoBackground;

// The three groups of a 1200 × 600 editor window: the tools panel centred under a 600 × 300
// image at (300, 40), the window actions right of its top, the output actions lower down.
class EditorPanels : public ::testing::Test {
protected:
    // The GUI memory is reached through a global accessor, so it is cleared first; otherwise a
    // toolbar offset or remembered variant from an earlier test could shift the positions the next
    // one clicks.
    EditorPanels() {
        gui_memory().clear();
        install_color_dialog();
        auto [tx, rx] = make_channel<PinRequest>();
        // The sending end goes to the panels and the receiving end stays with the fixture, where a
        // test can count the pin requests.
        shared.pin_request_tx = std::move(tx);
        pins = std::move(rx);
        // The override lives until the constructor ends, so it covers the making of the document
        // below.
        test::ScopedEnv no_windows("WINDIR", std::nullopt);
        auto doc = make_document_from_file(RgbaBitmap(600, 300, kGrey));
        EXPECT_TRUE(doc);
        shared.document = std::make_shared<EditorDocument>(std::move(*doc));
        // The window host's key map: virtual-key codes.
        ImGui::SetCurrentContext(window.context());
        // ImGui looks a named key up through KeyMap as an index into KeysDown. With these entries
        // key(27) arrives as Escape and key('Z', true) as Ctrl+Z.
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Escape] = 27;
        io.KeyMap[ImGuiKey_Enter] = 13;
        io.KeyMap[ImGuiKey_Y] = 'Y';
        io.KeyMap[ImGuiKey_Z] = 'Z';
    }
    // Takes back the dialog that the constructor installed, so it does not stay set for tests
    // outside this fixture.
    ~EditorPanels() override { set_color_dialog(nullptr); }

    EditorDocument& doc() { return *shared.document; }

    // Draws one frame of the panels. The action panels append to the shapes, so the list is
    // emptied first; without that it would grow by five entries a frame.
    void body() {
        apply_app_style();
        shapes.clear();
        // The canvas is exactly 600 × 300, the size of the fixture's document, so one image pixel
        // covers one point.
        if (with_canvas && shared.document) run_editor_canvas(doc(), ImVec2(300, 40), ImVec2(900, 340));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        // The offset is read before the tools panel handles its input, so a drag shows in the
        // panel's position one frame after it changes the offset.
        const ImVec2 offset = editor_toolbar_offset();
        ImGui::SetNextWindowPos(ImVec2(600 + offset.x, 360 + offset.y), ImGuiCond_Always, ImVec2(0.5f, 0));
        // The result is stored only when Begin returns true; otherwise the rectangle of an earlier
        // frame stays. End is called either way, as ImGui requires. The content width is passed
        // separately, so a test can narrow it without resizing the headless window.
        if (ImGui::Begin("editor-tools", nullptr, kAreaFlags)) tools = show_editor_tools_panel(ImVec2(0, 0), ImVec2(content_width, 600), shared);
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(928, 40));
        if (ImGui::Begin("editor-window-actions", nullptr, kAreaFlags)) show_window_actions(shared, actions, shapes);
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(928, 200));
        if (ImGui::Begin("editor-output-actions", nullptr, kAreaFlags)) show_output_actions(shared, actions, shapes);
        ImGui::End();
        ImGui::PopStyleVar();
    }
    // The choice is made when the frame runs, not when the function is built, so a test may set
    // viewport_body at any time before a frame.
    std::function<void()> body_fn() {
        return [this] { viewport_body ? viewport_body() : body(); };
    }
    // By default the pointer is at (-100, -100), outside the window, so a plain frame() hovers and
    // presses nothing.
    void frame(ImVec2 mouse = {-100, -100}, bool down = false, double dt = 1.0 / 60) { window.frame(body_fn(), {mouse, down}, dt); }
    // Hovers, presses and releases in separate frames, because ImGui detects a press from the
    // change between two frames and finds the hovered window from the layout already drawn.
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
        frame(at, false, 1.0);  // a pause, so that the next click is not a double click
    }
    // frame() passes on only the left button, so the right one is written to the IO state
    // directly. GetIO() refers to the current context, hence the window's own is selected before
    // each write. The last frame lets a menu opened by the release be laid out.
    void right_click(ImVec2 at) {
        ImGui::SetCurrentContext(window.context());
        frame(at);
        ImGui::GetIO().MouseDown[1] = true;
        frame(at);
        ImGui::SetCurrentContext(window.context());
        ImGui::GetIO().MouseDown[1] = false;
        frame(at);
        frame(at);
    }
    // Holds the key for one frame and releases it in the next, so that pressing the same key again
    // counts as a new press. Ctrl is reset as well, or it would modify later clicks and keys.
    void key(int index, bool ctrl = false) {
        ImGui::SetCurrentContext(window.context());
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[index] = true;
        frame();
        ImGui::SetCurrentContext(window.context());
        io.KeysDown[index] = false;
        io.KeyCtrl = false;
        frame();
    }

    // The palette's items left to right: 56-point groups, 38-point buttons, 8 points apart,
    // a separator with 6 points either side; the row starts after the margin and the handle.
    ImVec2 palette_item(int index) {
        // Index 6 is the separator, with a gap of 6 before and after it. For item 7 the x is 34
        // for margin, handle and gap, 318 for the first six widths, 46 for their gaps, then 1 + 6:
        // 405 from the panel's left edge. This holds only while the palette fits on one line.
        const float widths[] = {56, 56, 38, 56, 56, 56, 1, 56, 38, 34, 64, 38, 38, 38};
        float x = tools.min.x + 6 + 20 + 8;
        for (int i = 0; i < index; ++i) x += widths[i] + (i == 5 || i == 6 ? 6 : 8);
        return {x, tools.min.y + 6};
    }
    // A group is a 38-point pick part followed by an 18-point chevron: 19 is the middle of the
    // first and 47, or 38 + 9, the middle of the second.
    ImVec2 group_pick(int index) { return palette_item(index) + ImVec2(19, 19); }
    ImVec2 group_chevron(int index) { return palette_item(index) + ImVec2(47, 19); }
    ImVec2 button(int index) { return palette_item(index) + ImVec2(19, 19); }
    // Opens a group's menu and shows it once where it stays (it is measured in a hidden frame).
    void open_menu(int index) {
        click(group_chevron(index));
        frame();
    }
    // Gives the innermost open popup. The result is null when none is open, and also while a popup
    // has been requested but its window has not begun yet.
    ImGuiWindow* popup() {
        ImGuiContext& g = *window.context();
        return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
    }
    // The centre of the n-th button of the open menu.
    ImVec2 menu_item(int n) {
        ImGuiWindow* p = popup();
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the null case returns early.
        EXPECT_NE(p, nullptr);
        if (!p) return {};
        // Rows are 32 high plus the style's spacing, counted from where the menu's content starts;
        // 16 is the middle of a row. For n = 2 and a spacing of 4 the click lands 16 + 72 = 88
        // below that start.
        return p->DC.CursorStartPos + ImVec2(40, 16 + float(n) * (32 + ImGui::GetStyle().ItemSpacing.y));
    }

    // Declared before the window, which is built with a reference to it; members are destroyed in
    // reverse order, so the textures also outlive the window.
    HeadlessTextures textures;
    HeadlessWindow window{textures, 1200, 600, true, 1.0f, "screenshot-editor"};
    EditorShared shared;
    Receiver<PinRequest> pins;
    RecordedActions actions;
    std::vector<ShapeRect> shapes;
    ToolsPanelResult tools;
    // Draws the image under the panels too; only the pictures need it.
    bool with_canvas = false;
    float content_width = 1200;
    std::function<void()> viewport_body;  // the whole editor window instead of its panels
};

// The editor window's frame as the headless window gives it.
struct HeadlessFrame final : ViewportFrame {
    bool closed = false;
    // Never asks to close, so a closed frame can only come from the editor's own call to close().
    bool close_requested() const override { return false; }
    NativeWindow native_window() const override { return nullptr; }
    float pixels_per_point() const override { return 1.0f; }
    void close() override { closed = true; }
};

TEST_F(EditorPanels, AVariantChosenFromItsMenuStaysOnTheGroupButton) {
    // The panels size themselves to their content, so the first frame measures them and the second
    // gives the settled rectangle that the click positions are based on.
    frame();
    frame();
    open_menu(0);
    ASSERT_NE(popup(), nullptr) << "the arrows' menu opened";
    click(menu_item(2));
    EXPECT_EQ(doc().tool, Tool::ArrowHollow);
    EXPECT_EQ(popup(), nullptr) << "choosing closes the menu";
    // Another tool is chosen in between, so that the next click shows the group's memory and not
    // merely a tool left unchanged.
    click(button(2));
    EXPECT_EQ(doc().tool, Tool::Pen);
    click(group_pick(0));
    EXPECT_EQ(doc().tool, Tool::ArrowHollow) << "the left part picks the remembered variant";
    click(group_pick(1));
    EXPECT_EQ(doc().tool, Tool::Line) << "a group never used shows its default";
    click(group_pick(7));
    EXPECT_EQ(doc().tool, Tool::Select);
}

TEST_F(EditorPanels, AMenuClosesOnASecondClickAnOutsideClickAndEscape) {
    frame();
    frame();
    click(group_chevron(1));
    ASSERT_NE(popup(), nullptr);
    click(group_chevron(1));
    EXPECT_EQ(popup(), nullptr) << "a second click on the chevron closes it";
    click(group_chevron(1));
    ASSERT_NE(popup(), nullptr);
    // This point is left of the tools panel and below it, so the click reaches no button.
    click({20, 580});
    EXPECT_EQ(popup(), nullptr) << "a click outside closes it";
    click(group_chevron(3));
    ASSERT_NE(popup(), nullptr);
    key(27);
    EXPECT_EQ(popup(), nullptr) << "Escape closes it";
    EXPECT_EQ(actions.closes, 0);
    EXPECT_TRUE(shared.document) << "and nothing else";
}

TEST_F(EditorPanels, EscapeClosesTheBadgeWindowOrAnIdleTextFieldBeforeItClosesTheEditor) {
    test::FakeEditorPlatform platform;
    // The viewport gets its own shared state but the same document. The fixture keeps a second
    // owner, so the reference d stays valid even after the editor drops its pointer at the end.
    auto editor = std::make_shared<EditorSharedBox>();
    editor->state.document = shared.document;
    HeadlessFrame viewport;
    const EditorWindowInput input{editor, &platform, RepaintHandle{}};
    // The lambda refers to locals of this test, so frames may be drawn only while the test body
    // runs.
    viewport_body = [&] { show_editor_viewport(viewport, input); };
    EditorDocument& d = *editor->state.document;
    frame();
    frame();

    d.number_edit = {true, 0, 5};
    // The window has to be on screen before Escape is pressed, as in the text field's case below.
    frame();
    key(27);
    EXPECT_FALSE(d.number_edit.open) << "Escape closes the badge window";
    d.text_edit.open = true;  // an inline text field the user clicked away from
    frame();
    key(27);
    EXPECT_FALSE(d.text_edit.open) << "Escape closes the text field";
    ASSERT_TRUE(editor->state.document) << "the annotations are kept";
    EXPECT_FALSE(viewport.closed);

    key(27);
    EXPECT_FALSE(editor->state.document) << "with nothing open Escape closes the editor";
    EXPECT_TRUE(viewport.closed);
}

// The window shows only where its panels are; the selection overlay goes once that holds. On
// an area's first frame the toolkit measures it but neither draws it nor has put it where it
// belongs, so it gives no shape yet; and a shape is on the screen only after the frame that
// made it.
TEST_F(EditorPanels, TheOverlayIsToldOnceTheShapeHoldsAndNoPanelShowsBeforeItIsInPlace) {
    test::FakeEditorPlatform platform;
    // An arbitrary non-null handle, so that the editor sees a native window to shape; it is only
    // compared or handed on to the fake platform.
    platform.window = NativeWindow(reinterpret_cast<void*>(0x1234));
    auto editor = std::make_shared<EditorSharedBox>();
    editor->state.document = shared.document;
    editor->state.just_opened = true;
    auto [presented_tx, presented_rx] = make_channel<EditorPresented>();
    editor->state.presented_tx = std::move(presented_tx);
    HeadlessFrame viewport;
    const EditorWindowInput input{editor, &platform, RepaintHandle{}};
    viewport_body = [&] { show_editor_viewport(viewport, input); };

    size_t shapes_before = 0;
    int frames = 0;
    // The count is taken before each frame, so after the loop it tells how many shapes had been
    // applied before the frame that informed the overlay. If shapes went out in frames 1 and 2 and
    // the notice in frame 3, both counts are 2; a shape sent along with the notice would make it 2
    // against 3. Ten frames bound the wait.
    while (platform.presented.empty() && frames < 10) {
        shapes_before = platform.shapes.size();
        frame();
        ++frames;
    }
    ASSERT_EQ(platform.presented.size(), 1u) << "the overlay was never told";
    ASSERT_FALSE(platform.shapes.empty());
    EXPECT_EQ(platform.shapes.size(), shapes_before) << "told on a frame that changed the shape";
    const std::vector<RoundedRect>& settled = platform.shapes.back().shape;
    // Every piece ever applied must also be in the final shape, so a panel that was briefly shown
    // somewhere else fails here even if it ended up in the right place.
    for (const test::AppliedShape& applied : platform.shapes) {
        for (const RoundedRect& piece : applied.shape) {
            EXPECT_TRUE(std::find(settled.begin(), settled.end(), piece) != settled.end())
                << "a piece shown where no panel stays: " << piece.left << ", " << piece.top << ", " << piece.right
                << ", " << piece.bottom;
        }
    }
    EXPECT_GT(settled.size(), platform.shapes.front().shape.size()) << "the panels joined the shape";
}

TEST_F(EditorPanels, HistoryButtonsAndShortcutsActOnlyWithSomethingToDo) {
    frame();
    frame();
    click(button(11));  // undo with nothing to undo
    click(button(13));  // clear with nothing to clear
    // Clearing an empty image must not leave an undo step that does nothing.
    EXPECT_TRUE(doc().undo.empty());
    doc().stroke = {{10, 10}, {40, 30}};
    doc().tool = Tool::Rectangle;
    commit_stroke(doc());
    // Draws the buttons once with the new history, since they react only when there is something
    // to undo.
    frame();
    click(button(11));
    EXPECT_TRUE(doc().annotations.empty()) << "undone";
    click(button(12));
    EXPECT_EQ(doc().annotations.size(), 1u) << "redone";
    key('Z', true);
    EXPECT_TRUE(doc().annotations.empty()) << "Ctrl+Z";
    key('Y', true);
    EXPECT_EQ(doc().annotations.size(), 1u) << "Ctrl+Y";
    key('Z', false);
    EXPECT_EQ(doc().annotations.size(), 1u) << "Z alone is no shortcut";
    doc().text_edit.open = true;
    key('Z', true);
    EXPECT_EQ(doc().annotations.size(), 1u) << "the keys stay with an open text editor";
    doc().text_edit.open = false;
    click(button(13));
    EXPECT_TRUE(doc().annotations.empty()) << "cleared";
    // One step for the rectangle, brought back by the last redo, and one for the clearing, which
    // can itself be undone.
    EXPECT_EQ(doc().undo.size(), 2u);
}

TEST_F(EditorPanels, TheLineWidthStaysWithinOneTo28) {
    frame();
    frame();
    // The middle of the 64-point width field, in a row 38 high.
    const ImVec2 field = palette_item(10) + ImVec2(32, 19);
    struct Case {
        float dx;
        uint32_t width;
    } cases[] = {{-400, 1}, {600, 28}};
    for (const Case& c : cases) {
        frame(field);
        frame(field, true);
        // Ten moves of 40 or 60 points, far enough to run past either limit. The second case
        // starts from the 1 that the first left behind, so it crosses the whole range.
        for (int i = 1; i <= 10; ++i) frame(field + ImVec2(c.dx * float(i) / 10, 0), true);
        frame(field + ImVec2(c.dx, 0));
        EXPECT_EQ(doc().line_width, c.width) << c.dx;
        // The pause and the move away keep the next press from counting as a double click.
        frame({0, 0}, false, 1.0);
    }
}

TEST_F(EditorPanels, TheBlurSliderShowsOnlyForBlurAndKeepsItsRange) {
    frame();
    frame();
    const float plain_height = tools.max.y - tools.min.y;
    doc().tool = Tool::Blur;
    // The first frame lays out the extra line and the second shows the panel at its new height.
    frame();
    frame();
    EXPECT_GT(tools.max.y - tools.min.y, plain_height + 20) << "a second line for the slider";
    // Measured up from the bottom edge, past the 6-point margin and half the slider's height,
    // because the slider is on the panel's last line.
    const ImVec2 slider(palette_item(0).x + 80, tools.max.y - 6 - ImGui::GetFrameHeight() / 2);
    frame(slider);
    frame(slider, true);
    frame(slider + ImVec2(-300, 0), true);
    frame(slider + ImVec2(-300, 0));
    EXPECT_EQ(doc().blur_strength, 5.0f);
    frame(slider, true);
    frame(slider + ImVec2(500, 0), true);
    frame(slider + ImVec2(500, 0));
    EXPECT_EQ(doc().blur_strength, 35.0f);
}

TEST_F(EditorPanels, ColourFromTheSwatchRecoloursTheSelectionOnlyWithTheSelectTool) {
    doc().stroke = {{10, 10}, {40, 30}};
    doc().tool = Tool::Rectangle;
    commit_stroke(doc());
    doc().selection = 0;
    frame();
    frame();
    // Picks a colour through the dialog. An ASSERT that fails in here leaves only the lambda, not
    // the whole test.
    auto choose = [&](const char* hex) {
        click(palette_item(9) + ImVec2(17, 16));
        ImGuiContext& g = *window.context();
        ASSERT_GT(g.OpenPopupStack.Size, 0);
        *gui_memory().get<std::string>(color_dialog_hex_key(g.OpenPopupStack.back().PopupId)) = hex;
        frame();
        frame();
        // "Выбрать": the dialog's primary pill.
        ImGuiWindow* p = popup();
        ASSERT_NE(p, nullptr);
        // The primary colour is taken from a pill drawn for the purpose, so the search follows the
        // current style. Requiring exactly one match below makes sure that the click hits the
        // confirming button.
        const ImU32 primary = test::fill_of(textures, true, [] { show_pill_button("x", true, 110); });
        const std::vector<ImRect> pills = test::filled_shapes(p->DrawList, primary);
        ASSERT_EQ(pills.size(), 1u);
        click(pills[0].GetCenter());
    };
    choose("#00FF00");
    EXPECT_EQ(doc().color, (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(doc().annotations[0]->color, kDefaultColor) << "not with the rectangle tool";
    doc().tool = Tool::Select;
    // Taken after the first choice, so only the step added by recolouring the selection is
    // counted.
    const size_t steps = doc().undo.size();
    choose("#0000FF");
    EXPECT_EQ(doc().color, (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(doc().annotations[0]->color, (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(doc().undo.size(), steps + 1) << "one undoable step";
}

TEST_F(EditorPanels, TheHandleMovesThePanelByTheDragAndADoubleClickPutsItBack) {
    frame();
    frame();
    // The handle is 20 wide behind a margin of 6, so its middle is 16 from the panel's left edge.
    const ImVec2 handle = tools.min + ImVec2(6 + 10, (tools.max.y - tools.min.y) / 2);
    const ImVec2 panel = tools.min;
    frame(handle);
    frame(handle, true);
    // 25 moves of 4 points give 100 in all. The offset must equal the full travel, with nothing
    // lost before the drag is recognised.
    for (int i = 1; i <= 25; ++i) frame(handle - ImVec2(4.0f * float(i), 0), true);
    frame(handle - ImVec2(100, 0));
    // One more frame, because the panel is placed with the offset known at the start of a frame.
    frame();
    EXPECT_EQ(editor_toolbar_offset().x, -100);
    EXPECT_EQ(editor_toolbar_offset().y, 0);
    EXPECT_EQ(tools.min.x, panel.x - 100) << "the panel moved with the pointer";
    // A second drag adds to the first.
    const ImVec2 moved = handle - ImVec2(100, 0);
    frame(moved, false, 1.0);
    frame(moved, true);
    frame(moved + ImVec2(10, -30), true);
    frame(moved + ImVec2(30, -50), true);
    frame(moved + ImVec2(30, -50));
    // -100 from the first drag plus 30, and 0 plus -50.
    EXPECT_EQ(editor_toolbar_offset().x, -70);
    EXPECT_EQ(editor_toolbar_offset().y, -50);
    const ImVec2 now = tools.min + ImVec2(6 + 10, (tools.max.y - tools.min.y) / 2);
    // The one-second pause separates this from the drag's press. The two presses that follow are
    // two short frames apart, well within ImGui's double-click time.
    frame(now, false, 1.0);
    frame(now, true);
    frame(now);
    frame(now, true);
    frame(now);
    frame(now);
    EXPECT_EQ(editor_toolbar_offset().x, 0) << "a double click forgets the offset";
    EXPECT_EQ(tools.min.x, panel.x);
}

TEST_F(EditorPanels, ANarrowWindowWrapsThePaletteOntoMoreLines) {
    frame();
    frame();
    const float one_line = tools.max.y - tools.min.y;
    const float line = 38 + ImGui::GetStyle().ItemSpacing.y;
    struct Case {
        float window;
        // 32 points less than the window, but not below 240: 500 gives 468, while 200 would leave
        // 168 and is held at 240.
        float max_width;
        int lines;
    } cases[] = {{1200, 1168, 1}, {500, 468, 2}, {200, 240, 5}};
    for (const Case& c : cases) {
        content_width = c.window;
        frame();
        frame();
        EXPECT_LE(tools.max.x - tools.min.x, c.max_width) << c.window;
        // Each further line adds a button's height and one spacing, so five lines are four steps
        // taller than one.
        EXPECT_EQ(tools.max.y - tools.min.y, one_line + float(c.lines - 1) * line) << c.window;
    }
}

TEST_F(EditorPanels, ActionButtonsCallTheHostAndJoinTheShape) {
    frame();
    frame();
    // Two window actions come first and three output actions after them, in the order in which
    // body() draws the groups; the indices below rely on it.
    ASSERT_EQ(shapes.size(), 5u);
    for (const ShapeRect& s : shapes) {
        EXPECT_EQ(s.right - s.left, 38);
        EXPECT_EQ(s.bottom - s.top, 38);
        EXPECT_EQ(s.corner, 8);
    }
    EXPECT_EQ(shapes[0].top, 40) << "close, then pin under it";
    EXPECT_GT(shapes[1].top, shapes[0].top);
    EXPECT_EQ(shapes[2].top, 200) << "copy, save, recognition";
    auto centre = [&](size_t i) { return ImVec2((shapes[i].left + shapes[i].right) / 2, (shapes[i].top + shapes[i].bottom) / 2); };
    // Copied to plain points before any click, because each frame rebuilds the shapes that the
    // lambda reads.
    const ImVec2 close = centre(0), pin = centre(1), copy = centre(2), save = centre(3), ocr = centre(4);
    click(close);
    click(copy);
    click(ocr);
    EXPECT_EQ(actions.closes, 1);
    EXPECT_EQ(actions.copies, 1);
    EXPECT_EQ(actions.ocr, 1);

    click(pin);
    // The first receive finds a request and the second finds the queue empty, so the click sent
    // exactly one.
    EXPECT_EQ(pins.try_recv().status, RecvStatus::Value) << "one pin request";
    EXPECT_EQ(pins.try_recv().status, RecvStatus::Empty);

    // Holding a receiver is what marks a recognition as running; no result is ever sent through
    // this one.
    shared.recognition_rx = make_channel<OcrOutcome>().second;
    click(ocr);
    EXPECT_EQ(actions.ocr, 1) << "disabled while a recognition runs";

    right_click(save);
    EXPECT_TRUE(actions.saves.empty()) << "a right click never quick-saves";
    ImGuiWindow* menu = popup();
    ASSERT_NE(menu, nullptr);
    // A point inside the first entry of the menu, which is the one for saving under a chosen name.
    click(menu->DC.CursorStartPos + ImVec2(30, 10));
    EXPECT_EQ(actions.saves, (std::vector<SaveMode>{SaveMode::SaveAs}));
    EXPECT_EQ(popup(), nullptr);
    click(save);
    EXPECT_EQ(actions.saves, (std::vector<SaveMode>{SaveMode::SaveAs, SaveMode::QuickSave}));

    // From here on doc() must not be called, since it dereferences the pointer.
    shared.document.reset();
    click(pin);
    EXPECT_EQ(pins.try_recv().status, RecvStatus::Empty) << "nothing to pin";
}

TEST_F(EditorPanels, PicturesOfTheLooks) {
    const auto dir = env_path("ZELMOT_SHOTS");
    if (!dir) GTEST_SKIP() << "set ZELMOT_SHOTS to a folder to write the pictures";
    with_canvas = true;
    struct Shot {
        const char* name;
        int chevron;  // the group whose menu is open, or -1
        Tool tool;
    } shots[] = {
        {"arrows-menu", 0, Tool::ArrowNormal},  {"shapes-menu", 1, Tool::Rectangle},  {"text-menu", 3, Tool::Numbering},
        {"smileys-menu", 4, Tool::SmileyWink},  {"blur-menu", 5, Tool::Removal},      {"select-menu", 7, Tool::Crop},
        {"blur-slider", -1, Tool::Blur},
    };
    for (bool dark : {false, true}) {
        window.set_dark(dark);
        // The badge from the previous theme's last picture would otherwise appear in this one's.
        clear_annotations(doc());
        for (const Shot& s : shots) {
            doc().tool = s.tool;
            frame();
            frame();
            if (s.chevron >= 0) open_menu(s.chevron);
            // Rests the pointer on the image, so that no button is drawn as hovered.
            frame({600, 200});
            const std::string name = fmt::format("editor-{}-{}.png", s.name, dark ? "dark" : "light");
            EXPECT_TRUE(test::write_png_file((*dir / name).string(), window.render()));
            // Closes the menu with a click outside, or the next picture would start with it open.
            if (s.chevron >= 0) click({20, 580});
        }
        // The inline text editor over a text being written, then the badge number window.
        doc().font = test::test_font();
        doc().tool = Tool::Text;
        doc().text_buffer = "Проверить\nэтот блок";
        doc().text_edit = {true, {60, 50}, true, std::nullopt};
        for (int i = 0; i < 4; ++i) frame({1100, 550});
        EXPECT_TRUE(test::write_png_file((*dir / fmt::format("editor-inline-text-{}.png", dark ? "dark" : "light")).string(), window.render()));
        doc().text_edit = {};
        doc().tool = Tool::Numbering;
        doc().stroke = {{300, 150}};
        commit_stroke(doc());
        // The index of the badge that was just committed as the last annotation.
        doc().number_edit = {true, doc().annotations.size() - 1, 12};
        for (int i = 0; i < 4; ++i) frame({1100, 550});
        EXPECT_TRUE(test::write_png_file((*dir / fmt::format("editor-badge-window-{}.png", dark ? "dark" : "light")).string(), window.render()));
        doc().number_edit = {};
        frame();
    }
}

}  // namespace
}  // namespace zelmot
