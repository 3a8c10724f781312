// The process entry: the self-test, the single-instance mutex, DPI awareness, the root
// window's options and the hand-over to the window host.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "chrome/look_kit.h"
#include "main/app_services_win.h"
#include "main/app_state.h"
#include "main/form_windows_gui.h"
#include "host/gui_host_win.h"
#include "main/app_icon.h"
#include "main/native_ops_win.h"
#include "main/self_test_win.h"
#include "main/main_window_gui.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"

namespace zelmot {

namespace {

constexpr wchar_t kInstanceMutex[] = L"Local\\Bramlex.Zelmotik";
constexpr char kSelfTestSwitch[] = "--smoke-test";

std::vector<std::wstring> command_line_arguments() {
    std::vector<std::wstring> args;
    int count = 0;
    if (const UniqueLocal<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &count)); argv) {
        for (int i = 0; i < count; ++i) args.emplace_back(argv.get()[i]);
    }
    return args;
}

// The links of the about and preferences windows go to the system's default handler; only
// web and mail addresses, so a link never starts a program.
void open_link(const std::string& target) {
    // The match is case-sensitive and refuses plain http as well; a refused target is dropped
    // without a message.
    if (!target.starts_with("https://") && !target.starts_with("mailto:")) return;
    const std::wstring wide = utf8_to_utf16_lossy(target);
    ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

class ZelmotApp final : public HostedApp {
public:
    ZelmotApp(GuiHost& host, NativeWindow root, std::optional<std::filesystem::path> initial_file)
        : windows_(make_window_ops()), tasks_(make_task_launcher()), services_(make_app_services()) {
        AppEnv env = make_env(host, root);
        state_ = create_app(env, std::move(initial_file));
    }
    // The state is destroyed while the window operations, task launcher and services still exist.
    // Declaring state_ after them gives the same order, so keep it below them.
    ~ZelmotApp() override { state_.reset(); }

    void frame(GuiHost& host, NativeWindow root) override {
        AppEnv env = make_env(host, root);
        run_app_frame(*state_, env);
        host_ = &host;
        root_ = root;
    }
    void draw_root(ViewportFrame& frame) override {
        AppEnv env = make_env(*host_, root_);
        draw_main_window(*state_, env, frame);
    }
    void end_session(GuiHost& host, NativeWindow root) override {
        AppEnv env = make_env(host, root);
        finish_before_exit(*state_, env);
    }

private:
    AppEnv make_env(GuiHost& host, NativeWindow root) { return AppEnv{host, *windows_, *tasks_, *services_, root}; }

    std::unique_ptr<WindowOps> windows_;
    std::unique_ptr<TaskLauncher> tasks_;
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<AppState> state_;
    GuiHost* host_ = nullptr;
    NativeWindow root_ = nullptr;
};

int run(const std::vector<std::wstring>& args) {
    // Tested before the mutex is taken, so the self-test can run while a normal instance is open.
    if (args.size() >= 2 && utf16_to_utf8_lossy(args[1]) == kSelfTestSwitch) {
        std::optional<std::filesystem::path> folder;
        if (args.size() >= 3) folder = std::filesystem::path(args[2]);
        return run_self_test(folder);
    }

    // Held for the whole normal run.
    UniqueHandle instance(CreateMutexW(nullptr, FALSE, kInstanceMutex));
    if (!instance) return 0;
    // CreateMutexW returns a valid handle even when the mutex exists, so only the error code
    // reveals a second instance. Read it before another API call can overwrite it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;

    // Has to precede the creation of the first window, as the awareness cannot be relied on to
    // change afterwards.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    RootWindowOptions options;
    options.title = "Zelmot";
    options.inner_size = {410, 350};
    options.min_inner_size = {360, 340};
    options.icon = load_app_icon();

    std::optional<std::filesystem::path> initial_file;
    // A first argument such as "--other" is not taken for a file, while "C:\a.png" becomes the
    // initial file.
    if (args.size() >= 2 && !utf16_to_utf8_lossy(args[1]).starts_with("--")) initial_file = std::filesystem::path(args[1]);

    // The hooks are installed before the host starts, because the application is created and drawn
    // from inside it.
    install_editor_window();
    install_form_windows();
    set_link_opener(open_link);
    set_app_icon_source(load_app_icon);
    auto result = run_window_host(options, [&](GuiHost& host, NativeWindow root) -> std::unique_ptr<HostedApp> {
        return std::make_unique<ZelmotApp>(host, root, initial_file);
    });
    if (!result) {
        std::fprintf(stderr, "Zelmot: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

}  // namespace zelmot

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return zelmot::run(zelmot::command_line_arguments()); }
