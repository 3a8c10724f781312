// The callbacks of the about and preferences windows: they run the windows' bodies and turn
// what the user did into commands and preferences messages, each followed by a repaint of
// the application, so that its per-frame logic handles them at once.
#pragma once

#include "main/app_state.h"

namespace zelmot {

void show_about_viewport(ViewportFrame& frame, const AboutWindowInput& input);
void show_preferences_viewport(ViewportFrame& frame, const PreferencesWindowInput& input);

// Installs the about and preferences windows and the colour dialog of the swatch buttons.
void install_form_windows();

}  // namespace zelmot
