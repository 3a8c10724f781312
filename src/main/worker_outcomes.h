// The one message each worker thread sends when it ends, by kind of task.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "main/rgba_bitmap.h"
#include "settings/settings.h"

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

struct RecordingSaved {
    std::filesystem::path path;
};
struct RecordingCancelled {};
struct RecordingFailed {
    std::string text;
};
using RecordingOutcome = std::variant<RecordingSaved, RecordingCancelled, RecordingFailed>;

// A newer version; the installer only when the site names a valid one.
struct UpdateInstaller {
    std::string path;    // on the site
    std::string sha256;  // lower-case hexadecimal
    bool operator==(const UpdateInstaller&) const = default;
};
struct UpdateInfo {
    std::string version;
    std::optional<UpdateInstaller> installer;
    bool operator==(const UpdateInfo&) const = default;
};

struct UpdateAvailable {
    UpdateInfo info;
};
struct UpdateUpToDate {};
struct UpdateCheckFailed {
    std::string text;
};
using UpdateCheckOutcome = std::variant<UpdateAvailable, UpdateUpToDate, UpdateCheckFailed>;

// A downloaded installer in the temporary folder; releasing it deletes the file unless it
// was handed to the installer.
class DownloadedInstaller {
public:
    virtual ~DownloadedInstaller() = default;
};

struct UpdateDownloaded {
    std::shared_ptr<DownloadedInstaller> installer;
};
struct UpdateDownloadFailed {
    std::string text;
};
using UpdateDownloadOutcome = std::variant<UpdateDownloaded, UpdateDownloadFailed>;

// Messages of the preferences window.
struct PreferencesSave {
    Settings settings;
};
struct PreferencesPickFolder {};
struct PreferencesClose {};
using PreferencesMessage = std::variant<PreferencesSave, PreferencesPickFolder, PreferencesClose>;

}  // namespace zelmot
