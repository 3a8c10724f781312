// The about window's body: the product's logo, name and version, a card with the maker's
// links, the update line and the update buttons above a footer with "Закрыть". It changes
// nothing itself: it reports what the user clicked, and the window's callback sends the
// commands.
#pragma once

#include <string>

namespace zelmot {

// What the window shows this frame, copied from the application record.
struct AboutView {
    std::string update_status;         // may be empty: an empty line keeps the buttons in place
    bool install_possible = false;     // a newer version with an installer is known
    bool update_task_running = false;  // a check or a download runs: both buttons disabled
};

struct AboutClicks {
    bool close = false;  // "Закрыть", the window's close button or Escape
    bool check_for_updates = false;
    bool install_update = false;
};

// One frame of the window; `close_requested` is the system's close of this window.
AboutClicks show_about_window(const AboutView& view, bool close_requested);
void show_about_body(const AboutView& view, AboutClicks& clicks);

}  // namespace zelmot
