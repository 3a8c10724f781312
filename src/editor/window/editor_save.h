// The save worker: a quick save into the save folder or a save-as through the system's save
// dialog, each file written whole or not at all.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/native_window.h"
#include "base/rgba_bitmap.h"
#include "editor/window/editor_host.h"

namespace zelmot {

inline constexpr std::string_view kScreenshotPrefix = "Скриншот";
inline constexpr int kJpegQuality = 75;

struct SaveDialogRequest {
    std::filesystem::path start_folder;  // empty: the dialog's own default
    std::string file_name;               // the suggested name
    NativeWindow owner = nullptr;
};
// The native save dialog (filters "PNG", then "JPEG"); none when closed without a file.
// The chosen path, none when the user cancelled, or why the dialog could not be shown.
using SaveDialog =
    std::function<std::expected<std::optional<std::filesystem::path>, std::string>(const SaveDialogRequest&)>;

// The thread body: writes the file, sends the one outcome and repaints the editor.
void run_save_screenshot_thread(SaveJob job, const SaveDialog& dialog);

// Where a save-as choice is written: the name gets ".png" when it has no extension.
std::filesystem::path save_as_path(std::filesystem::path chosen);

// The image in the format the extension names (letter case ignored): JPEG without alpha at
// quality 75; PNG, BMP and ICO from RGBA; any other extension fails with the writer's text.
// Written beside the target, flushed and moved into place: a failed write leaves whatever was
// there before and no part file.
std::expected<void, std::string> write_screenshot(const std::filesystem::path& path, const RgbaBitmap& image);

}  // namespace zelmot
