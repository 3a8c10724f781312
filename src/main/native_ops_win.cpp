#include "main/native_ops_win.h"

#include <dwmapi.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "base/error_text.h"
#include "base/image_codecs.h"
#include "editor/window/editor_host.h"
#include "main/opened_file.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"

namespace zelmot {

std::expected<std::filesystem::path, std::string> executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return std::unexpected(last_os_error_text());
        // A cut-off path fills the whole buffer, so only a length below the buffer size proves
        // that the path is complete. Otherwise the buffer doubles from 260 to 520 and so on up to
        // 33280, where the next check gives up.
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        if (buffer.size() >= 32768) return std::unexpected(os_error_text(ERROR_INSUFFICIENT_BUFFER));
        buffer.resize(buffer.size() * 2);
    }
}

std::expected<void, std::string> set_autostart(bool enabled) {
    if (!enabled) {
        const LSTATUS result = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kAutostartValue);
        // A value that is already absent counts as success, so switching autostart off twice is no
        // error.
        if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) return {};
        return std::unexpected(fmt::format("Не удалось изменить автозапуск Windows: {}", os_error_text(uint32_t(result))));
    }
    auto path = executable_path();
    if (!path) return std::unexpected(fmt::format("Не удалось определить путь для автозапуска: {}", path.error()));
    // The quotes keep a path with spaces together as one program name when Windows runs the entry.
    const std::wstring data = L"\"" + path->native() + L"\"";
    const DWORD size = DWORD((data.size() + 1) * sizeof(wchar_t));  // with the NUL
    std::vector<wchar_t> current(data.size() + 1, 0);
    // The buffer holds exactly the expected text and its NUL. A longer stored value or one of
    // another type makes the read fail, a shorter one fails the comparison, and either way the
    // value is written anew.
    DWORD current_size = size;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kAutostartValue, RRF_RT_REG_SZ, nullptr, current.data(),
                     &current_size) == ERROR_SUCCESS &&
        std::equal(data.begin(), data.end(), current.begin()) && current[data.size()] == 0) {
        return {};
    }
    const LSTATUS result = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kAutostartValue, REG_SZ, data.c_str(), size);
    if (result != ERROR_SUCCESS) {
        return std::unexpected(fmt::format("Не удалось изменить автозапуск Windows: {}", os_error_text(uint32_t(result))));
    }
    return {};
}

std::optional<HWND> find_editor_window() {
    const std::wstring title = utf8_to_utf16_lossy(kEditorTitle);
    HWND found = nullptr;
    // Passing the last match back continues the search behind it. Another process may own a window
    // with the same title, so the process id decides which one is returned.
    while ((found = FindWindowExW(nullptr, found, nullptr, title.c_str())) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(found, &process);
        if (process == GetCurrentProcessId()) return found;
    }
    return std::nullopt;
}

void hide_window_instantly() {
    auto window = find_editor_window();
    if (!window || !IsWindowVisible(*window)) return;
    const BOOL disable = TRUE;
    // Without this the hide would play the system's fade-out, and the window would stay visible
    // for some frames after ShowWindow.
    DwmSetWindowAttribute(*window, DWMWA_TRANSITIONS_FORCEDISABLED, &disable, sizeof(disable));
    ShowWindow(*window, SW_HIDE);
    // Blocks until the compositor has caught up, so the hidden window has left the screen when the
    // caller goes on.
    DwmFlush();
}

std::expected<void, std::string> open_with_shell(const std::filesystem::path& path) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNA));
    // ShellExecuteW reports success with a value above 32; the handle is really a number, and
    // smaller ones are error codes.
    if (result <= 32) {
        return std::unexpected(fmt::format("Не удалось открыть видео «{}» (код Windows {})", path_to_display(path), result));
    }
    return {};
}

namespace {

// The folder is only a suggestion: when it is empty or cannot be resolved, the dialog opens at its
// own default place.
void set_start_folder(IFileDialog* dialog, const std::filesystem::path& start) {
    if (start.empty()) return;
    UniqueCom<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(folder.put())))) {
        dialog->SetFolder(folder.get());
    }
}

// The chosen path, none when the user cancelled; a dialog that cannot show or answer is a
// failure, never a silent cancel.
std::expected<std::optional<std::filesystem::path>, std::string> show_dialog(IFileDialog* dialog, HWND owner = nullptr) {
    if (const HRESULT shown = dialog->Show(owner); FAILED(shown)) {
        if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
        return std::unexpected(hresult_text(uint32_t(shown)));
    }
    UniqueCom<IShellItem> item;
    if (const HRESULT got = dialog->GetResult(item.put()); FAILED(got)) return std::unexpected(hresult_text(uint32_t(got)));
    UniqueCoTaskMem<PWSTR> name;
    if (const HRESULT named = item->GetDisplayName(SIGDN_FILESYSPATH, name.put()); FAILED(named) || !name) {
        return std::unexpected(hresult_text(uint32_t(named)));
    }
    return std::filesystem::path(name.get());
}

}  // namespace

void run_open_file_thread(Sender<OpenFileOutcome> outcome_tx, std::filesystem::path start_folder,
                          RepaintHandle repaint, bool recording_saved) {
    // Starting as cancelled means a dismissed dialog needs no branch of its own.
    OpenFileOutcome outcome = OpenFileCancelled{};
    {
        // Declared before the dialog, so the dialog is released first and the apartment ends after
        // it. The block closes both before the outcome is sent.
        ComApartment com;
        UniqueCom<IFileOpenDialog> dialog;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put())))) {
            const std::wstring all = utf8_to_utf16_lossy("Изображения и видео");
            const std::wstring video = utf8_to_utf16_lossy("Видео");
            const std::wstring images = utf8_to_utf16_lossy("Изображения");
            const COMDLG_FILTERSPEC all_spec{all.c_str(), L"*.png;*.jpg;*.jpeg;*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.avi"};
            const COMDLG_FILTERSPEC video_spec{video.c_str(), L"*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.avi"};
            const COMDLG_FILTERSPEC image_spec{images.c_str(), L"*.png;*.jpg;*.jpeg"};
            // The dialog preselects the first filter, so videos come first once a recording has
            // been saved, and the combined filter otherwise.
            const COMDLG_FILTERSPEC filters[3] = {recording_saved ? video_spec : all_spec,
                                                  recording_saved ? all_spec : video_spec, image_spec};
            dialog->SetFileTypes(3, filters);
            set_start_folder(dialog.get(), start_folder);
            if (auto shown = show_dialog(dialog.get()); shown && *shown) {
                const std::filesystem::path& path = **shown;
                // The thread's last line of defence: whatever goes wrong is reported, the
                // process goes on.
                try {
                    auto loaded = load_opened_file(path);
                    if (loaded) {
                        outcome = OpenFileOpened{std::move(*loaded)};
                    } else {
                        outcome = OpenFileFailed{loaded.error()};
                    }
                } catch (const std::bad_alloc&) {
                    outcome = OpenFileFailed{kOutOfMemoryText};
                } catch (const std::exception&) {
                    outcome = OpenFileFailed{"не удалось прочитать файл"};
                }
            }
        }
    }
    // Sent before the repaint request, so the frame it causes can already receive the outcome.
    outcome_tx.send(std::move(outcome));
    repaint.repaint();
}

// Blocks the calling thread until the dialog closes. An empty optional means the user cancelled; a
// dialog that cannot be created is an error.
std::expected<std::optional<std::filesystem::path>, std::string> show_save_dialog(const SaveDialogRequest& request) {
    ComApartment com;
    UniqueCom<IFileSaveDialog> dialog;
    const HRESULT made = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put()));
    if (FAILED(made)) return std::unexpected(hresult_text(uint32_t(made)));
    const COMDLG_FILTERSPEC filters[2] = {{L"PNG", L"*.png"}, {L"JPEG", L"*.jpg;*.jpeg"}};
    dialog->SetFileTypes(2, filters);
    // Follows the chosen filter when the name has no extension of its own.
    dialog->SetDefaultExtension(L"png");
    const std::wstring name = utf8_to_utf16_lossy(request.file_name);
    dialog->SetFileName(name.c_str());
    set_start_folder(dialog.get(), request.start_folder);
    return show_dialog(dialog.get(), static_cast<HWND>(request.owner));
}

void run_folder_picker_thread(Sender<FolderPickOutcome> outcome_tx, std::filesystem::path start_folder,
                              RepaintHandle repaint) {
    FolderPickOutcome outcome;
    {
        ComApartment com;
        UniqueCom<IFileOpenDialog> dialog;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put())))) {
            FILEOPENDIALOGOPTIONS options = 0;
            dialog->GetOptions(&options);
            // The dialog's default options are kept and two added: one picks folders instead of
            // files, the other limits the choice to file system items, since show_dialog asks for
            // a file system path.
            dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
            set_start_folder(dialog.get(), start_folder);
            // The preferences have no place for a picker's failure: it leaves the folder as it was.
            if (auto shown = show_dialog(dialog.get())) outcome = *shown;
        }
    }
    // Queued ahead of both repaint requests, so the preferences can find the pick in the frame
    // they draw.
    outcome_tx.send(std::move(outcome));
    repaint.repaint_of("preferences");
    repaint.repaint();
}

}  // namespace zelmot
