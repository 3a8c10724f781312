// The callbacks of the about, preferences and text-recognition windows: they run the
// windows' bodies and turn what the user did into commands, preferences messages or a new
// recognition, followed by a repaint of the application, so that its per-frame logic
// handles them at once.
#pragma once

#include "main/app_state.h"

namespace zelmot {

void show_about_viewport(ViewportFrame& frame, const AboutWindowInput& input);
void show_preferences_viewport(ViewportFrame& frame, const PreferencesWindowInput& input);
// Locks the editor's shared state for the frame; "Распознать" starts a recognition.
void show_ocr_viewport(ViewportFrame& frame, const EditorWindowInput& input);

// Installs the about, preferences and text-recognition windows and the colour dialog of the
// swatch buttons.
void install_form_windows();

}  // namespace zelmot
