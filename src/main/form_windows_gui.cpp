#include "main/form_windows_gui.h"

#include "forms/about_window_gui.h"
#include "forms/color_dialog_gui.h"

namespace zelmot {

namespace {

// A send fails only once the application record is gone; the command is dropped then.
void send_command(const AboutWindowInput& input, AppCommandTag tag) {
    input.commands.send(command(tag));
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

void install_form_windows() {
    secondary_windows().about = show_about_viewport;
    install_color_dialog();
}

}  // namespace zelmot
