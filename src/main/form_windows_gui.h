// The callbacks of the about and preferences windows: they run the windows' bodies and turn
// what the user did into commands or preferences messages, followed by a repaint of the
// application, so that its per-frame logic handles them at once. The editor's and the
// text-recognition window's callbacks are the editor window's own; they are installed here.
#pragma once

#include "main/app_state.h"

namespace zelmot {

void show_about_viewport(ViewportFrame& frame, const AboutWindowInput& input);
void show_preferences_viewport(ViewportFrame& frame, const PreferencesWindowInput& input);

// Installs the about, preferences and text-recognition windows and the colour dialog of the
// swatch buttons.
void install_form_windows();

// Installs the editor window's callback among the secondary windows.
void install_editor_window();

}  // namespace zelmot
