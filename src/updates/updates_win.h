// The self-update on Windows: HTTPS requests to the maker's site, the update check and
// download workers, the installed copy's scope and the installer start.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/channel.h"
#include "base/native_window.h"
#include "base/repaint.h"
#include "updates/update_outcomes.h"

namespace zelmot {

// Where the requests go: the maker's site, or a local server in tests.
struct HttpsEndpoint {
    std::string host;
    uint16_t port = 443;
};
HttpsEndpoint update_site();

// One blocking GET of `path`, without redirects, with the body capped in size and reading
// time. The error text is shown to the user.
std::expected<std::string, std::string> https_get_from(const HttpsEndpoint& site, std::string_view path,
                                                       std::string_view media_type, uint64_t max_bytes,
                                                       uint64_t max_seconds);
std::expected<std::string, std::string> https_get(std::string_view path, std::string_view media_type,
                                                  uint64_t max_bytes, uint64_t max_seconds);

// The SHA-256 of the bytes from the system's hash provider, 64 lower-case digits.
std::expected<std::string, std::string> system_sha256_hex(std::string_view bytes);

// The newer version on the site, none when up to date.
std::expected<std::optional<UpdateInfo>, std::string> check_for_update_at(const HttpsEndpoint& site,
                                                                         std::string_view installed_version);
std::expected<std::optional<UpdateInfo>, std::string> check_for_update(std::string_view installed_version);
void run_update_check_thread(Sender<UpdateCheckOutcome> outcome_tx, RepaintHandle repaint);

// A verified installer in the temporary folder, deleted when released unless kept.
class InstallerFile final : public DownloadedInstaller {
public:
    explicit InstallerFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~InstallerFile() override;
    InstallerFile(const InstallerFile&) = delete;
    InstallerFile& operator=(const InstallerFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The installer took the file over.
    void keep() { kept_ = true; }
    // Deletes the file now.
    void discard();

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

std::expected<std::shared_ptr<InstallerFile>, std::string> download_installer_from(const HttpsEndpoint& site,
                                                                                   const UpdateInfo& info);
std::expected<std::shared_ptr<InstallerFile>, std::string> download_installer(const UpdateInfo& info);
void run_update_download_thread(UpdateInfo info, Sender<UpdateDownloadOutcome> outcome_tx, RepaintHandle repaint);

// Registry hives of the installer's uninstall entry.
enum class InstallHive { LocalMachine, CurrentUser };

// The folder's final path ("\\?\C:\..."), links resolved; none when it cannot be opened.
std::optional<std::wstring> canonical_folder(const std::filesystem::path& folder);
// The folder of the running program's file.
std::optional<std::filesystem::path> program_folder();
bool install_location_matches(InstallHive hive, std::wstring_view canonical);
std::optional<std::string_view> find_install_scope(std::wstring_view canonical);
bool is_installed_copy();

// Starts the installer with the shell; true when it was started silently for the
// installed copy (the program should quit). On failure the file is deleted.
std::expected<bool, std::string> start_installer(const std::shared_ptr<DownloadedInstaller>& installer,
                                                 NativeWindow owner);

}  // namespace zelmot
