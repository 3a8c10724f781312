#include "forms/ocr_window_gui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "chrome/look_kit.h"
#include "forms/form_choices.h"
#include "forms/form_style_gui.h"
#include "forms/form_window_gui.h"

namespace zelmot {

namespace {

constexpr float kMargin = 20;
constexpr float kCloseWidth = 110;
constexpr float kCopyWidth = 150;
constexpr float kRecognizeWidth = 110;
constexpr float kLanguageBoxWidth = 170;
constexpr float kPillHeight = 36;  // the kit's pill buttons are this tall

void language_row(OcrWindowState& state, OcrWindowClicks& clicks) {
    row_label("Язык", kPillHeight);
    // The box sits in the middle of the row's height, like the label.
    const float top = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(top + std::floor((kPillHeight - ImGui::GetFrameHeight()) * 0.5f));
    // Choosing only changes the tag for the next recognition, never the setting.
    choice_box("##ocr-language", state.recognition_language, ocr_window_language_name(state.recognition_language),
               kOcrLanguageChoices, kLanguageBoxWidth);
    ImGui::SameLine();
    ImGui::SetCursorPosY(top);
    if (show_form_pill("Распознать", false, kRecognizeWidth, !state.recognition_rx)) clicks.recognize = true;
}

}  // namespace

bool is_close_requested_or_escape(bool close_requested) { return close_requested || escape_pressed(); }

void show_ocr_body(OcrWindowState& state, OcrWindowClicks& clicks) {
    const FieldColors fields;
    show_card([&] {
        use_full_width();
        show_card_title("Распознавание текста");
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(state.recognition_status.c_str());
        ImGui::PopTextWrapPos();
        language_row(state, clicks);
    });
    if (state.recognized_text) {
        // All the space left, down to the panel's margin above the footer.
        const ImVec2 space = ImGui::GetContentRegionAvail();
        input_text_multiline("##ocr-text", *state.recognized_text, ImVec2(space.x, std::max(space.y - kMargin, 0.0f)));
    }
}

OcrWindowClicks show_ocr_window(OcrWindowState& state, bool close_requested) {
    take_recognition_outcome(state);
    OcrWindowClicks clicks;
    bool close = is_close_requested_or_escape(close_requested);
    bool copy = false;
    if (begin_form_window("##ocr", ImVec2(kMargin, kMargin))) {
        const bool has_text = state.recognized_text.has_value();
        const float row = kCloseWidth + (has_text ? ImGui::GetStyle().ItemSpacing.x + kCopyWidth : 0);
        show_form_footer(row, [&] {
            if (show_pill_button("Закрыть", false, kCloseWidth).clicked) close = true;
            if (!has_text) return;
            ImGui::SameLine();
            if (show_form_pill("Скопировать текст", true, kCopyWidth, !state.recognized_text->empty())) copy = true;
        });
        if (close) {
            close_ocr_window(state);
            clicks.close = true;
        } else {
            show_ocr_body(state, clicks);
        }
    }
    end_form_window();
    // What the box holds at the end of the frame, edits included, goes out as the frame ends.
    if (copy && state.recognized_text) ImGui::SetClipboardText(state.recognized_text->c_str());
    return clicks;
}

}  // namespace zelmot
