// Test helper: another program holding a global hotkey. Registers the combination given as
// its first argument, then signals the event named by its second argument and waits until
// it is ended (or for at most ten minutes).
#include <windows.h>

#include <string>

#include "main/hotkey.h"
#include "base/text_encoding.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    auto combo = zelmot::parse_hotkey_combo(zelmot::utf16_to_utf8_lossy(argv[1]));
    if (!combo) return 2;
    if (!RegisterHotKey(nullptr, int(combo->id), combo->modifiers, combo->key)) return 1;
    if (argc >= 3) {
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (ready) SetEvent(ready), CloseHandle(ready);
    }
    Sleep(10 * 60 * 1000);
    return 0;
}
