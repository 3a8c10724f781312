// The one message each update worker sends when it ends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zelmot {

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

}  // namespace zelmot
