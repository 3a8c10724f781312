/*
 * Moves the result of a running recognition into the editor's shared strings: the receiver is
 * polled without waiting, its first message ends the recognition, and which alternative the
 * outcome holds decides what becomes of the status and the text.
 */
#include "forms/ocr_window.h"

#include <fmt/format.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "base/text_encoding.h"
#include "forms/form_choices.h"

namespace zelmot {

void take_recognition_outcome(OcrWindowState& state) {
    if (!state.recognition_rx) return;
    RecvResult<OcrOutcome> got = state.recognition_rx->try_recv();
    if (!got.has_value()) return;
    state.recognition_rx.reset();
    std::visit(
        [&](auto&& outcome) {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, OcrFailed>) {
                state.recognition_status = std::move(outcome.text);
            } else if (trim_unicode_space(outcome.text).empty()) {
                // A text of white space alone, such as a single line break, changes only the
                // status: recognized_text is not written here, so a text from an earlier
                // recognition stays in the box.
                state.recognition_status = fmt::format("Текст не найден · {}", outcome.language_name);
            } else {
                state.recognition_status = fmt::format("Готово · {}", outcome.language_name);
                state.recognized_text = std::move(outcome.text);
                state.editor_status.clear();
            }
        },
        std::move(*got.value));
}

void close_ocr_window(OcrWindowState& state) {
    state.recognized_text.reset();
    state.recognition_rx.reset();
}

std::string_view ocr_window_language_name(std::string_view tag) { return choice_shown_as(kOcrLanguageChoices, tag); }

}  // namespace zelmot
