/*
 * Runs the Windows side of the program against the real system: the current user's autostart
 * registry value, top-level windows, the icon, and `create_app` on the real services behind a fake
 * GUI. The autostart test reads the registry back on its own, so a write is not checked by the
 * code that made it. Settings for the `create_app` test are saved with LOCALAPPDATA pointing into
 * a temporary folder, before any app state is created.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "support/app_fakes.h"
#include "main/app_services_win.h"
#include "base/image_codecs.h"
#include "main/app_icon.h"
#include "main/native_ops_win.h"
#include "base/text_encoding.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

std::optional<std::wstring> run_value() {
    wchar_t buffer[2048];
    DWORD size = sizeof(buffer);
    // The size goes in as bytes, not characters. A missing value, one of another type and one too
    // long for the buffer all come back as nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kAutostartValue, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buffer);
}

TEST(Autostart, WritesTheQuotedPathAndRemovesIt) {
    auto exe = executable_path();
    ASSERT_TRUE(exe) << exe.error();
    ASSERT_TRUE(set_autostart(true));
    EXPECT_EQ(run_value(), L"\"" + exe->native() + L"\"");
    ASSERT_TRUE(set_autostart(true));  // identical: nothing to do
    // A stale value (no quotes) is rewritten.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kAutostartValue, REG_SZ, exe->c_str(),
                              DWORD((exe->native().size() + 1) * 2)),
              ERROR_SUCCESS);
    ASSERT_TRUE(set_autostart(true));
    EXPECT_EQ(run_value(), L"\"" + exe->native() + L"\"");
    ASSERT_TRUE(set_autostart(false));
    EXPECT_FALSE(run_value());
    EXPECT_TRUE(set_autostart(false));  // already absent
}

TEST(NativeOps, NoEditorWindowAndShellErrors) {
    // Holds only while no window with the editor's title is open on the desktop, so a leftover one
    // fails the test.
    EXPECT_FALSE(find_editor_window());
    hide_window_instantly();  // nothing to hide: returns at once
    auto opened = open_with_shell("C:\\nowhere\\missing.mp4");
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with("Не удалось открыть видео «C:\\nowhere\\missing.mp4» (код Windows "))
        << opened.error();
}

TEST(NativeOps, EditorWindowOfThisProcessIsFoundAndHiddenAtOnce) {
    const std::wstring title = utf8_to_utf16_lossy(kEditorTitle);
    HWND window = CreateWindowExW(0, L"STATIC", title.c_str(), WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // The window has no WS_VISIBLE yet, so the lookup must work by identity and not by visibility.
    EXPECT_EQ(find_editor_window(), std::optional<HWND>(window));
    // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
    ShowWindow(window, SW_SHOWNA);
    ASSERT_TRUE(IsWindowVisible(window));
    hide_window_instantly();
    EXPECT_FALSE(IsWindowVisible(window));
    DestroyWindow(window);
    EXPECT_FALSE(find_editor_window());
}

TEST(NativeOps, AppIconIsTheLargestImage) {
    auto icon = load_app_icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->height, 256);
}

// create_app on the real Windows services, with the command-line file.
struct WindowsBed {
    test::FakeGui gui;
    std::unique_ptr<WindowOps> windows = make_window_ops();
    std::unique_ptr<TaskLauncher> tasks = make_task_launcher();
    std::unique_ptr<AppServices> services = make_app_services();
    // Built from the objects above, so it must stay below them: members are initialised in
    // declaration order.
    AppEnv env{gui, *windows, *tasks, *services, nullptr};
};

TEST(AppOnWindows, CommandLineImageOpensAndAMissingOneIsReported) {
    test::TempDir dir;
    test::ScopedEnv local("LOCALAPPDATA", dir.path());
    // The system-wide hotkey stays free for the tests that run the program beside this one.
    Settings settings = make_default_settings();
    settings.screenshot_hotkey_enabled = false;
    ASSERT_TRUE(save_settings(settings));
    {
        WindowsBed bed;
        auto state = create_app(bed.env, dir.path() / "missing.png");
        EXPECT_TRUE(state->status.starts_with("Не удалось открыть файл: ")) << state->status;
    }
    {
        ASSERT_TRUE(write_image_file(dir.path() / "shot.png", RgbaBitmap(6, 5, {1, 2, 3, 255})));
        WindowsBed bed;
        auto state = create_app(bed.env, dir.path() / "shot.png");
        // The editor's state is read under its mutex, held until the end of the block.
        std::lock_guard lock(state->editor->mutex);
        ASSERT_TRUE(state->editor->state.document);
        EXPECT_EQ(bed.services->documents().rendered_image(*state->editor->state.document).width, 6);
    }
}

}  // namespace
}  // namespace zelmot
