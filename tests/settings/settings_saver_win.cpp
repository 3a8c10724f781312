// Saves the settings over and over, switching between two versions of them, until it is
// killed: the other side of the kill-during-save test. The settings folder comes from
// LOCALAPPDATA, as in the program; the event named on the command line is set once the
// first save is done.
#include <windows.h>

#include "base/platform.h"
#include "settings/settings_file.h"
#include "settings_versions.h"

int wmain(int argc, wchar_t** argv) {
    HANDLE started = argc > 1 ? OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]) : nullptr;
    for (unsigned round = 0;; ++round) {
        if (auto saved = zelmot::save_settings(zelmot::test::settings_version(round % 2)); !saved) {
            // Tell the test why, next to the settings.
            (void)zelmot::write_whole_file(zelmot::get_settings_base_folder() / "saver-error.txt", saved.error());
            return 1;
        }
        if (round == 0 && started) SetEvent(started);
    }
}
