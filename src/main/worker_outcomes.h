// The one message each worker thread sends when it ends, by kind of task.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/rgba_bitmap.h"
#include "settings/settings.h"
#include "updates/update_outcomes.h"

namespace zelmot {

// What an opened path turned out to be.
struct OpenedVideo {
    std::filesystem::path path;  // handed to the shell
};
struct OpenedImage {
    RgbaBitmap image;  // opened in the editor
};
using OpenedFile = std::variant<OpenedVideo, OpenedImage>;

struct OpenFileOpened {
    OpenedFile file;
};
struct OpenFileCancelled {};
struct OpenFileFailed {
    std::string text;
};
using OpenFileOutcome = std::variant<OpenFileOpened, OpenFileCancelled, OpenFileFailed>;

// The chosen folder, none when the dialog was cancelled.
using FolderPickOutcome = std::optional<std::filesystem::path>;

// Messages of the preferences window.
struct PreferencesSave {
    Settings settings;
};
struct PreferencesPickFolder {};
struct PreferencesClose {};
using PreferencesMessage = std::variant<PreferencesSave, PreferencesPickFolder, PreferencesClose>;

}  // namespace zelmot
