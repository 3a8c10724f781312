// Small operations on Windows itself: autostart, the editor's native window, the shell,
// the embedded application icon and the file and folder dialogs.
#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "main/app_services.h"
#include "editor/window/editor_save.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kAutostartValue[] = L"Zelmotik";

// Writes (only when it differs) or removes the quoted program path under the Run key.
std::expected<void, std::string> set_autostart(bool enabled);
// The full path of the running executable.
std::expected<std::filesystem::path, std::string> executable_path();

std::optional<HWND> find_editor_window();
void hide_window_instantly();
std::expected<void, std::string> open_with_shell(const std::filesystem::path& path);

// Thread bodies: show the dialog (COM single-threaded apartment), send one outcome, repaint.
void run_open_file_thread(Sender<OpenFileOutcome> outcome_tx, std::filesystem::path start_folder,
                          RepaintHandle repaint, bool recording_saved);
void run_folder_picker_thread(Sender<FolderPickOutcome> outcome_tx, std::filesystem::path start_folder,
                              RepaintHandle repaint);
// The save dialog of a save-as (PNG and JPEG filters), owned by the request's window; on the
// calling thread, in a COM single-threaded apartment of its own.
std::expected<std::optional<std::filesystem::path>, std::string> show_save_dialog(const SaveDialogRequest& request);

}  // namespace zelmot
