// A process killed at random moments while it saves its settings leaves the settings file
// either as it was or as it became, complete; never empty, cut short or broken.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "base/platform.h"
#include "settings/settings_file.h"
#include "settings_versions.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

constexpr int kRounds = 200;

std::wstring saver_path() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"" ZELMOT_SETTINGS_SAVER;
}

TEST(SettingsKill, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
    test::TempDir folder("zelmot-kill");
    test::ScopedEnv env("LOCALAPPDATA", folder.path());
    const auto file = folder.path() / "Bramlex" / "Zelmotik" / "settings.json";
    const std::string versions[] = {*serialize_settings(test::settings_version(0)),
                                    *serialize_settings(test::settings_version(1))};
    std::mt19937 random(20261226);
    int broken = 0, killed_while_saving = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::wstring event_name = L"Local\\ZelmotSettingsSaver-" + std::to_wstring(GetCurrentProcessId());
        HANDLE started = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
        ASSERT_TRUE(started);
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(test::start_process(L"\"" + saver_path() + L"\" " + event_name, info))
            << "round " << round << ": the saver did not start (error " << GetLastError() << ")";
        // Once its first save has landed the saver is in its loop; kill it somewhere in the
        // next few milliseconds.
        HANDLE waits[] = {started, info.hProcess};
        WaitForMultipleObjects(2, waits, FALSE, 10000);
        CloseHandle(started);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) ++killed_while_saving;
        TerminateProcess(info.hProcess, 9);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);

        auto content = read_whole_file(file);
        const bool whole = content && (*content == versions[0] || *content == versions[1]);
        if (!whole) {
            ++broken;
            ADD_FAILURE() << "round " << round << ": "
                          << (content ? "broken file of " + std::to_string(content->size()) + " bytes" : content.error());
        }
    }
    EXPECT_EQ(broken, 0);
    // The saver was alive and saving when it was killed, not gone before.
    EXPECT_EQ(killed_while_saving, kRounds)
        << read_whole_file(folder.path() / "Bramlex" / "saver-error.txt").value_or("");
    std::printf("kill during save: %d rounds, %d broken files\n", kRounds, broken);
}

}  // namespace
}  // namespace zelmot
