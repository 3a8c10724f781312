// Writes look sheets as PNG from the headless renderer, for people to judge the look:
//   zelmot_look_sheets <folder>
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chrome/look_kit.h"
#include "support/headless_gui.h"

using namespace zelmot;
using namespace zelmot::test;

namespace {

// Active sends no pointer input in cell(); only a widget that reads its State argument can show
// it.
enum class State { Idle, Hover, Pressed, Active };
const char* const kStateNames[] = {"idle", "hover", "pressed", "active"};

// A small window showing one widget in one state: the pointer rests on (or holds) the
// widget's middle, found from a first frame.
RgbaBitmap cell(HeadlessTextures& textures, bool dark, int w, int h, State state, const std::function<Response()>& widget) {
    HeadlessWindow window(textures, w, h, dark);
    Response where;
    auto body = [&] {
        apply_app_style();
        ImGui::SetCursorPos(ImVec2(12, 12));
        where = widget();
    };
    window.frame(body);
    // The target comes from the first frame alone, although body writes where again on each later
    // frame.
    ImVec2 mid((where.min.x + where.max.x) / 2, (where.min.y + where.max.y) / 2);
    FrameInput in;
    if (state == State::Hover || state == State::Pressed) in.mouse = mid;
    // Frames 0 and 1 only rest the pointer on the widget, and frames 2 to 7 hold the button down.
    // ImGui starts a press when the button goes down over a hovered item, so the pointer has to
    // arrive first. The button is still down when the picture is taken, so the held look is what
    // gets drawn.
    for (int i = 0; i < 8; ++i) {
        in.mouse_down = state == State::Pressed && i >= 2;
        window.frame(body, in, 0.02);
    }
    return window.render();
}

// The loops stop at the right and bottom edges of dst, so a picture that is too large is cut
// there. x and y must not be negative, because the other two edges are not clipped.
void paste(RgbaBitmap& dst, const RgbaBitmap& src, int x, int y) {
    for (int r = 0; r < src.height && y + r < dst.height; ++r) {
        for (int c = 0; c < src.width && x + c < dst.width; ++c) dst.set(x + c, y + r, src.at(c, r));
    }
}

RgbaBitmap button_sheet(HeadlessTextures& textures, bool dark) {
    struct Row {
        int w, h;
        std::vector<State> states;
        std::function<Response(State)> widget;
    };
    // Only the toolbar button reads its State, to set its active flag. The other rows ignore it
    // and change through the pointer input from cell().
    std::vector<Row> rows = {
        {260, 70, {State::Idle, State::Hover, State::Pressed},
         [](State) { return show_icon_button(show_labeled_button(icon_asset("icon-action-screenshot"), "Скриншот")); }},
        {260, 70, {State::Idle, State::Hover, State::Pressed},
         [](State) { return show_icon_button(show_labeled_button(icon_asset("icon-action-video"), "Видео")); }},
        {62, 62, {State::Idle, State::Hover, State::Pressed, State::Active},
         [](State s) {
             return show_toolbar_button({show_toolbar_icon(icon_asset("icon-tool-pen"), Color32::rgb(255, 255, 255)), Color32::rgb(44, 58, 76),
                                         s == State::Active});
         }},
        {220, 58, {State::Idle, State::Hover, State::Pressed},
         [](State) { return show_icon_text_button(icon_asset("icon-action-open"), "Выбрать папку").add(); }},
        {150, 62, {State::Idle, State::Hover, State::Pressed}, [](State) { return show_pill_button("Сохранить", true, 110); }},
        {150, 62, {State::Idle, State::Hover, State::Pressed}, [](State) { return show_pill_button("Отмена", false, 110); }},
        {230, 100, {State::Idle, State::Hover},
         [](State) {
             static Rgba8 colour{255, 235, 59, 255};
             // Read before the call, because submitting the button moves the ImGui cursor. This
             // row makes its own Response from it, so that cell() aims 17 right and 16 down from
             // this corner.
             const ImVec2 at = ImGui::GetCursorScreenPos();
             show_color_swatch_button(colour);
             Response r;
             r.min = at;
             r.max = at + ImVec2(34, 32);
             return r;
         }},
    };
    // The widest row sets the width and the heights add up. The first row gives 3 * (260 + 8) =
    // 804 and the seven rows give 484 + 7 * 8 = 540; with the leading margin of 8 the sheet is 812
    // by 548.
    int width = 0, height = 0;
    for (const Row& r : rows) {
        width = std::max(width, int(r.states.size()) * (r.w + 8));
        height += r.h + 8;
    }
    RgbaBitmap sheet(width + 8, height + 8, {128, 128, 128, 255});
    int y = 8;
    for (const Row& r : rows) {
        int x = 8;
        for (State s : r.states) {
            paste(sheet, cell(textures, dark, r.w, r.h, s, [&] { return r.widget(s); }), x, y);
            x += r.w + 8;
        }
        y += r.h + 8;
    }
    return sheet;
}

void window_body() {
    // Static, because the function runs once per frame and the widgets need the same variables
    // each time. The mixed values put both checkbox looks into one picture.
    static bool tray = true, autostart = false, mono = true;
    static Rgba8 colour{255, 235, 59, 255};
    apply_app_style();
    show_dialog_footer([] {
        show_pill_button("Сохранить", true, 110);
        ImGui::SameLine();
        show_pill_button("Отмена", false, 110);
    });
    paint_app_logo();
    ImGui::SameLine();
    // The shift must follow SameLine(), which sets the vertical position itself. It lowers the
    // title beside the logo.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 5);
    ImGui::TextUnformatted("Zelmot — настройки");
    show_card([] {
        use_full_width();
        show_card_title("Общие");
        show_checkbox_row(tray, "Сворачивать в трей при закрытии");
        show_checkbox_row(autostart, "Запускать при входе в систему");
        show_checkbox_row(mono, "Монохромный значок в трее");
    });
    show_card([] {
        use_full_width();
        show_card_title("Запись");
        // Lowers the next text by the frame padding, so that it lines up with framed items on its
        // line; it has to come before the text.
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Цвет подсветки щелчка");
        ImGui::SameLine();
        show_color_swatch_button(colour);
        ImGui::SameLine();
        show_color_swatch({49, 105, 159, 255}, 34, 32);
        ImGui::SameLine();
        show_color_swatch({230, 60, 60, 255}, 34, 32);
        show_icon_text_button(icon_asset("icon-action-open"), "Папка для сохранения").add();
        ImGui::TextUnformatted("Версия 26.12.10.133");
        ImGui::SameLine();
        show_link("Bramlex", "https://example.org/");
        show_pill_button("Тёмная", true, 90);
        ImGui::SameLine();
        show_pill_button("Светлая", false, 90);
    });
}

RgbaBitmap window_sheet(HeadlessTextures& textures, bool dark) {
    HeadlessWindow window(textures, 560, 600, dark);
    for (int i = 0; i < 3; ++i) window.frame(window_body);  // the footer learns its height
    return window.render();
}

// The icons at 64 px as textures, and at 20 points on toolbar buttons in both palettes.
RgbaBitmap icon_sheet(HeadlessTextures& textures) {
    const auto icons = icon_set();
    const int cols = 9;
    // Rounds up so that a part-filled last row counts: 10 icons give (10 + 8) / 9 = 2 rows.
    const int rows = int((icons.size() + cols - 1) / cols);
    HeadlessWindow window(textures, cols * 84 + 24, rows * 100 + 2 * (rows * 48 + 24) + 40, true);
    auto body = [&] {
        apply_app_style();
        // The draw list takes screen coordinates, so the buttons below are placed with
        // SetCursorScreenPos() to share the same grid.
        ImDrawList* painter = ImGui::GetWindowDrawList();
        for (size_t i = 0; i < icons.size(); ++i) {
            ImVec2 at(16 + float(i % cols) * 84, 12 + float(i / cols) * 100);
            IconImage image = show_toolbar_icon(icons[i], Color32::rgb(255, 255, 255));
            painter->AddImage(image.texture, at, at + ImVec2(64, 64));  // the whole 64 × 64 image
            // Keeps what follows the last hyphen, so icon-tool-pen is labelled pen. Without a
            // hyphen rfind() gives npos, npos + 1 wraps to 0 and the whole id is shown.
            std::string name(icons[i].id.substr(icons[i].id.rfind('-') + 1));
            painter->AddText(ImGui::GetFont(), 11, ImVec2(at.x, at.y + 68), IM_COL32(200, 210, 225, 255), name.c_str());
        }
        for (int palette = 0; palette < 2; ++palette) {
            float top = 12 + float(rows) * 100 + float(palette) * float(rows * 48 + 24);
            if (palette == 1) {
                // The second palette needs a light panel behind it. With 2 rows of icons top is
                // 332, so the panel runs from 320 to 440. It comes before the buttons because
                // later draw calls cover earlier ones.
                painter->AddRectFilled(ImVec2(0, top - 12), ImVec2(2000, top + float(rows) * 48 + 12), IM_COL32(230, 238, 249, 255));
            }
            for (size_t i = 0; i < icons.size(); ++i) {
                ImGui::SetCursorScreenPos(ImVec2(16 + float(i % cols) * 48, top + float(i / cols) * 48));
                Color32 ink = palette == 0 ? Color32::rgb(255, 255, 255) : Color32::rgb(32, 45, 63);
                Color32 body_tint = palette == 0 ? Color32::rgb(44, 58, 76) : Color32::rgb(214, 224, 238);
                show_toolbar_button({show_toolbar_icon(icons[i], ink), body_tint, false});
            }
        }
    };
    window.frame(body);
    window.frame(body);
    return window.render();
}

// The masks the native windows paint with (tray menu, recording panel): 16, 20 and 23 px,
// ink blended by coverage over a light and a dark background.
RgbaBitmap mask_sheet() {
    const auto icons = icon_set();
    const int sizes[] = {16, 20, 23};
    const int cell = 32;
    const int cols = int(icons.size());
    RgbaBitmap sheet(cols * cell + 16, 2 * 3 * cell + 16, {0, 0, 0, 255});
    for (int palette = 0; palette < 2; ++palette) {
        const Rgba8 bg = palette == 0 ? Rgba8{243, 246, 251, 255} : Rgba8{32, 38, 48, 255};
        const Rgba8 ink = palette == 0 ? Rgba8{28, 36, 48, 255} : Rgba8{240, 244, 250, 255};
        for (int row = 0; row < 3; ++row) {
            const int n = sizes[row];
            const int top = 8 + (palette * 3 + row) * cell;
            for (int y = top; y < top + cell; ++y) {
                for (int x = 0; x < sheet.width; ++x) sheet.set(x, y, bg);
            }
            for (size_t i = 0; i < icons.size(); ++i) {
                std::vector<uint8_t> mask = make_icon_mask(icons[i], n);
                // Centres the mask in its square. An odd remainder goes right and down: 23 leaves
                // 9 pixels, 4 before and 5 after.
                const int left = 8 + int(i) * cell + (cell - n) / 2, y0 = top + (cell - n) / 2;
                for (int y = 0; y < n; ++y) {
                    for (int x = 0; x < n; ++x) {
                        const int a = mask[size_t(y) * size_t(n) + size_t(x)];
                        // Coverage 0 gives exactly the background and 255 exactly the ink. In
                        // between, a = 128 with 243 under 28 gives (243 * 127 + 28 * 128) / 255 =
                        // 135. The products are computed as int, so they do not overflow a byte.
                        auto mix = [a](uint8_t c, uint8_t k) { return uint8_t((c * (255 - a) + k * a) / 255); };
                        sheet.set(left + x, y0 + y, {mix(bg.r, ink.r), mix(bg.g, ink.g), mix(bg.b, ink.b), 255});
                    }
                }
            }
        }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = argc > 1 ? argv[1] : "build/look-sheets";
    std::filesystem::create_directories(dir);
    HeadlessTextures textures;
    bool ok = true;
    for (bool dark : {true, false}) {
        std::string suffix = dark ? "-dark.png" : "-light.png";
        // The &= operator does not short-circuit, so a failed write does not stop the later sheets
        // from being drawn, and the exit code still reports it.
        ok &= write_png_file((dir / ("buttons" + suffix)).string(), button_sheet(textures, dark));
        ok &= write_png_file((dir / ("window" + suffix)).string(), window_sheet(textures, dark));
    }
    ok &= write_png_file((dir / "icons.png").string(), icon_sheet(textures));
    ok &= write_png_file((dir / "icon-masks.png").string(), mask_sheet());
    if (!ok) {
        std::fprintf(stderr, "look_sheets: could not write into %s\n", dir.string().c_str());
        return 1;
    }
    std::printf("look sheets written to %s\n", dir.string().c_str());
    return 0;
}
