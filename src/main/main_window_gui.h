// The main window: the logo row, the two capture buttons (the second also shows and stops a
// running recording), the status line and the buttons to open files, the preferences and
// the about window. Drawn every frame from the application record; it keeps no state.
#pragma once

#include "main/app_state.h"
#include "main/main_window_view.h"

namespace zelmot {

// The root window's drawing callback: nothing while the window is hidden or a capture runs.
void draw_main_window(AppState& state, AppEnv& env, ViewportFrame& frame);

void draw_capture_panel(AppState& state, AppEnv& env);
void draw_logo_row();
void show_main_window_footer(AppState& state, AppEnv& env);
void show_open_file_buttons(AppState& state, AppEnv& env);

// The recording as the capture panel shows it, read from the recording's shared records.
std::optional<RecordingView> recording_view(const AppState& state, std::chrono::steady_clock::time_point now);

}  // namespace zelmot
