// What the text-recognition window does with the editor's recognition state, apart from
// drawing it: taking a recognition's outcome, closing, and naming the chosen language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/channel.h"
#include "ocr/ocr_outcome.h"

namespace zelmot {

// The parts of the editor's shared record that the window reads and writes.
struct OcrWindowState {
    std::optional<Receiver<OcrOutcome>>& recognition_rx;  // present while a recognition runs
    std::string& recognition_status;
    std::string& recognition_language;  // a tag; empty: the Windows language
    std::optional<std::string>& recognized_text;  // present: the window is open
    std::string& editor_status;
};

inline constexpr char kRecognitionRunningText[] = "Распознавание текста…";

// Takes one message of a running recognition without waiting. An error text becomes the
// status; a text with more than white space becomes the window's text ("Готово · {язык}")
// and clears the editor's status; a blank one leaves the text empty ("Текст не найден ·
// {язык}"). The recognition then counts as finished. No message, or a channel closed
// without one, changes nothing.
void take_recognition_outcome(OcrWindowState& state);

// The window's text goes (which closes it) and a running recognition's outcome is dropped.
void close_ocr_window(OcrWindowState& state);

// The closed language box: the language's name for a listed tag, else the tag itself.
std::string_view ocr_window_language_name(std::string_view tag);

}  // namespace zelmot
