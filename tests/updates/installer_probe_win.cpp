// Test helper standing in for an installer: writes its command line (UTF-8) to the file that
// ZELMOT_PROBE_OUT names, then exits. A window program, as an installer is: started through
// the shell, a console program gets a console of its own, which under Wine can outlive it.
#include <windows.h>

#include <string>

#include "base/text_encoding.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t out[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(L"ZELMOT_PROBE_OUT", out, DWORD(std::size(out)));
    if (length == 0 || length >= std::size(out)) return 2;
    const std::string line = zelmot::utf16_to_utf8_lossy(GetCommandLineW());
    // Written under another name first, so that the test never reads half a line.
    const std::wstring partial = std::wstring(out) + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), out, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
