#include "main/main_window_gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "chrome/look_constants.h"
#include "chrome/look_kit.h"
#include "main/main_window_view.h"
#include "base/text_encoding.h"

namespace zelmot {
namespace {

constexpr float kFrameMargin = 24;
const ImVec2 kLogoRow{144, 36};
constexpr float kGapAfterLogo = 16;
constexpr float kGapBetweenCaptures = 6;
constexpr float kGapAfterCaptures = 12;
const ImVec2 kOpenButtonsRow{192, 20};
constexpr float kProductNameSize = look::kMainProductNameSize;
constexpr float kLogoSide = 30;  // the kit paints the logo this tall
// While a recording runs its clock is redrawn at least this often.
constexpr std::chrono::milliseconds kClockRepaint{250};

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground;

ImU32 to_u32(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// Moves the cursor so that an item `width` wide is centred in the column.
void centre_next(float width) {
    const float avail = ImGui::GetContentRegionAvail().x;
    if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
}

float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

// Puts the next item exactly `gap` points below the last one.
void gap_below_last_item(float gap) {
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, ImGui::GetItemRectMax().y + gap));
}

struct LabelShown {
    bool hovered = false;
    bool shortened = false;  // the text did not fit and ends in "…"
};

// A label wrapped to the column's width with each line centred, as one item, in at most
// `max_lines` lines (one at the least): a longer text shows what fits and ends its last line
// in "…". The lines lie as close as the toolkit's wrapped text.
LabelShown centred_wrapped_label(std::string_view text, int max_lines) {
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const float scale = size / font->FontSize;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    constexpr std::string_view kEllipsis = "…";
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto show_line = [&](const char* s, const char* e, std::string_view tail) {
        while (e > s && (blank(e[-1]) || e[-1] == '\n')) --e;
        std::string line(s, e);
        line += tail;
        centre_next(ImGui::CalcTextSize(line.data(), line.data() + line.size()).x);
        ImGui::TextUnformatted(line.data(), line.data() + line.size());
    };
    const char* s = text.data();
    const char* const end = s + text.size();
    LabelShown shown;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    ImGui::BeginGroup();
    for (int line = 1; s < end; ++line) {
        const char* line_end = font->CalcWordWrapPositionA(scale, s, end, width);
        if (line_end == s) {
            unsigned int c = 0;  // a first character wider than the column still shows
            line_end = s + std::max(ImTextCharFromUtf8(&c, s, end), 1);
        }
        const char* next = line_end;
        if (next < end && *next == '\n') ++next;
        while (next < end && blank(*next)) ++next;
        if (line >= max_lines && next < end) {
            // The last line that fits: as much of the rest as leaves room for the ellipsis.
            const char* cut = s;
            const float room = width - ImGui::CalcTextSize(kEllipsis.data(), kEllipsis.data() + kEllipsis.size()).x;
            font->CalcTextSizeA(size, std::max(room, 0.0f), 0, s, std::find(s, end, '\n'), &cut);
            show_line(s, cut, kEllipsis);
            shown.shortened = true;
            break;
        }
        show_line(s, line_end, {});
        s = next;
    }
    ImGui::PopStyleVar();  // the group itself keeps the usual spacing below it
    ImGui::EndGroup();
    shown.hovered = ImGui::IsItemHovered();
    return shown;
}

// A tooltip no wider than the window's content, its lines wrapped (a path without blanks too).
void wrapped_tooltip(std::string_view text) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(std::max(ImGui::GetIO().DisplaySize.x - 2 * kFrameMargin, 1.0f));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

bool centred_button(const char* label) {
    centre_next(button_width(label));
    return ImGui::Button(label);
}

// A labelled icon button; a disabled one ignores the pointer and is drawn faded.
bool capture_button(const CaptureButtonView& view, const char* id) {
    ImGui::PushID(id);
    ImGui::BeginDisabled(!view.enabled);
    // "###" keeps the widget's identity while its text changes (the recording clock).
    const std::string label = view.text + "###capture";
    const Response r = show_icon_button(show_labeled_button(icon_asset(view.icon), label));
    ImGui::EndDisabled();
    ImGui::PopID();
    if (!view.enabled) {
        const Color32 bg = window_look().dark ? Color32{27, 32, 40, 150} : Color32{240, 243, 246, 150};
        ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, to_u32(bg), 10);
    }
    return r.clicked && view.enabled;
}

}  // namespace

std::optional<RecordingView> recording_view(const AppState& state, std::chrono::steady_clock::time_point now) {
    if (!state.recording) return std::nullopt;
    RecordingView view;
    view.stop_requested = state.recording->stop_requested();
    if (auto start = state.recording->start_time()) view.elapsed = now - *start;
    return view;
}

void draw_main_window(AppState& state, AppEnv& env, ViewportFrame& frame) {
    const NativeWindow root = frame.native_window();
    if (!root || !main_window_drawn(env.windows.is_visible(root), state.main_hidden_by_app,
                                    state.pending_capture.has_value())) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kFrameMargin, kFrameMargin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    const bool open = ImGui::Begin("##main-window", nullptr, kPanelFlags);
    ImGui::PopStyleVar(3);
    if (open) {
        // Inside the window, so the style paints its background into it; over the whole
        // window, not only the clip rectangle the padding narrows.
        ImGui::PushClipRect(ImVec2(0, 0), io.DisplaySize, false);
        apply_app_style();
        ImGui::PopClipRect();
        draw_capture_panel(state, env);
    }
    ImGui::End();
}

void draw_capture_panel(AppState& state, AppEnv& env) {
    centre_next(kLogoRow.x);
    draw_logo_row();
    gap_below_last_item(kGapAfterLogo);

    const std::optional<RecordingView> recording = recording_view(state, std::chrono::steady_clock::now());
    if (capture_button(screenshot_button_view(recording.has_value()), "screenshot")) {
        dispatch_command(state, command(AppCommandTag::CaptureScreenshot), env);
    }
    gap_below_last_item(kGapBetweenCaptures);
    if (capture_button(video_button_view(recording), "video")) {
        dispatch_command(state, command(AppCommandTag::CaptureVideo), env);
    }
    // The clock's text changes every second without any input.
    if (recording && recording->elapsed && !recording->stop_requested) {
        env.gui.repaint_handle().repaint_after(kClockRepaint);
    }
    gap_below_last_item(kGapAfterCaptures);

    show_main_window_footer(state, env);
}

void draw_logo_row() {
    // Items left to right, centred vertically in a row of fixed size.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + (kLogoRow.y - kLogoSide) * 0.5f));
    paint_app_logo();
    const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
    ImFont* font = kit_fonts().product_name ? kit_fonts().product_name : ImGui::GetFont();
    const char* name = "Zelmot";
    const ImVec2 size = font->CalcTextSizeA(kProductNameSize, FLT_MAX, 0, name);
    const Color32 ink = window_look().dark ? look::kStrongTextDark : look::kStrongTextLight;
    ImGui::GetWindowDrawList()->AddText(font, kProductNameSize, ImVec2(x, origin.y + (kLogoRow.y - size.y) * 0.5f),
                                        to_u32(ink), name);
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(kLogoRow);
}

void show_main_window_footer(AppState& state, AppEnv& env) {
    if (!state.status.empty()) {
        // The three rows of buttons below keep their place in the window whatever the status
        // says: it gets the lines that fit above them, and a shortened one shows in full on hover.
        const ImGuiStyle& style = ImGui::GetStyle();
        const float buttons = 3 * ImGui::GetFrameHeight() + 2 * style.ItemSpacing.y;
        const float room = ImGui::GetContentRegionAvail().y - style.ItemSpacing.y - buttons;
        const int lines = std::max(1, int(std::floor(room / ImGui::GetTextLineHeight())));
        const LabelShown label = centred_wrapped_label(state.status, lines);
        if (label.hovered && status_shows_recording_path(state.status, state.last_recording.has_value())) {
            wrapped_tooltip(path_to_display(*state.last_recording));
        } else if (label.hovered && label.shortened) {
            wrapped_tooltip(state.status);
        }
    }
    if (state.last_recording) {
        // Both open buttons on one row of at least 192 points, centred as a whole.
        const float row = button_width("Открыть файл") + ImGui::GetStyle().ItemSpacing.x + button_width("Открыть запись");
        centre_next(std::max(row, kOpenButtonsRow.x));
        if (kOpenButtonsRow.x > row) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (kOpenButtonsRow.x - row) * 0.5f);
        show_open_file_buttons(state, env);
    } else {
        centre_next(button_width("Открыть файл"));
        show_open_file_buttons(state, env);
    }
    if (centred_button("Настройки")) open_preferences_window(state, env);
    if (centred_button("О программе")) open_about_window(state, env);
}

void show_open_file_buttons(AppState& state, AppEnv& env) {
    ImGui::BeginDisabled(state.open_file_rx.has_value());
    const bool open_file = ImGui::Button("Открыть файл");
    ImGui::EndDisabled();
    if (open_file) {
        auto [tx, rx] = make_channel<OpenFileOutcome>();
        state.open_file_rx = std::move(rx);  // drops any previous receiver
        env.tasks.start_open_file(std::move(tx), state.settings.screenshot_dir, env.gui.repaint_handle(),
                                  state.last_recording.has_value());
    }
    if (!state.last_recording) return;
    ImGui::SameLine();
    if (ImGui::Button("Открыть запись")) {
        if (auto opened = env.services.open_with_shell(*state.last_recording); !opened) state.status = opened.error();
    }
}

}  // namespace zelmot
