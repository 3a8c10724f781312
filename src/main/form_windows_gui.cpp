#include "main/form_windows_gui.h"

#include "editor/window/editor_window_gui.h"
#include "editor/window/ocr_viewport_gui.h"
#include "forms/about_window_gui.h"
#include "forms/color_dialog_gui.h"
#include "forms/form_window_gui.h"
#include "forms/preferences_window_gui.h"

namespace zelmot {

namespace {

// A send fails only once the application record is gone; the command is dropped then.
void send_command(const AboutWindowInput& input, AppCommandTag tag) {
    input.commands.send(command(tag));
    input.repaint.repaint();
}

// The same for the preferences channel.
void send_message(const PreferencesWindowInput& input, PreferencesMessage message) {
    input.messages.send(std::move(message));
    input.repaint.repaint();
}

}  // namespace

void show_about_viewport(ViewportFrame& frame, const AboutWindowInput& input) {
    AboutView view;
    view.update_status = input.update_status;
    view.install_possible = input.install_possible;
    view.update_task_running = input.update_task_running;
    const AboutClicks clicks = show_about_window(view, frame.close_requested());
    if (clicks.install_update) send_command(input, AppCommandTag::InstallUpdate);
    if (clicks.check_for_updates) send_command(input, AppCommandTag::CheckForUpdates);
    if (clicks.close) send_command(input, AppCommandTag::AboutClosed);
}

void show_preferences_viewport(ViewportFrame& frame, const PreferencesWindowInput& input) {
    // Closing discards the working copy: nothing is drawn or sent but the close.
    if (frame.close_requested() || escape_pressed() || !input.preferences) {
        send_message(input, PreferencesClose{});
        return;
    }
    std::lock_guard lock(input.preferences->mutex);
    Settings& working = input.preferences->working;
    const PreferencesClicks clicks = show_preferences_window(working, input.folder_pick_running, input.system_dark);
    if (clicks.pick_folder) send_message(input, PreferencesPickFolder{});
    if (clicks.save) {
        send_message(input, PreferencesSave{working});
        send_message(input, PreferencesClose{});
    } else if (clicks.cancel) {
        send_message(input, PreferencesClose{});
    }
}

void install_form_windows() {
    secondary_windows().about = show_about_viewport;
    secondary_windows().ocr = show_ocr_viewport;
    secondary_windows().preferences = show_preferences_viewport;
    install_color_dialog();
}

void install_editor_window() { secondary_windows().editor = show_editor_viewport; }

}  // namespace zelmot
