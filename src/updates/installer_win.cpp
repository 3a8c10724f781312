// The installer download into a temporary file, the installed copy's scope from the
// uninstall entry, and the hand-over to the installer through the shell.
#include <windows.h>
#include <shellapi.h>

#include <fmt/format.h>
#include <random>
#include <vector>

#include "base/error_text.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"
#include "updates/installer.h"
#include "updates/updates_win.h"

namespace zelmot {

namespace {

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7E2A9C41-B3D5-4F68-8A17-C5E09D2B6F34}_is1";
constexpr wchar_t kInstallLocationValue[] = L"InstallLocation";
// Room for the longest Windows path with its terminator, so one registry read is enough and no
// retry with a larger buffer is needed.
constexpr DWORD kInstallLocationUnits = 32768;
// Random names tried before the temporary folder counts as unusable.
constexpr int kTemporaryNameAttempts = 100;

// Used for error messages, where a replaced character does no harm; decisions go through utf8_of.
std::string path_text(const std::filesystem::path& path) { return utf16_to_utf8_lossy(path.native()); }

// Creates a file of a name nobody has: a name that exists is never opened.
std::expected<std::shared_ptr<InstallerFile>, std::string> write_temporary_installer(std::string_view body) {
    std::random_device seed;
    // Seeded once, outside the loop, so each attempt draws further numbers and gets a new name.
    std::mt19937 generator(seed());
    const std::filesystem::path folder = temp_folder();
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path path = folder / path_from_utf8(installer_file_name([&] { return generator(); }));
        // CREATE_NEW fails if the name exists, and a share mode of 0 keeps other openers out until
        // the file is closed.
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = GetLastError();
            // Just a name collision is worth another try. Attempts 0 to 99 may run; a collision on
            // the last one is returned as an error like any other failure.
            if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt + 1 < kTemporaryNameAttempts)
                continue;
            return std::unexpected(file_error_text(os_error_text(error), path_text(path)));
        }
        auto installer = std::make_shared<InstallerFile>(path);  // deletes the file on every failure below
        for (size_t at = 0; at < body.size();) {
            // WriteFile takes a 32-bit size, so the body goes out in pieces of at most 16 MiB:
            // 40,000,000 bytes become two pieces of 16,777,216 and one of 6,445,568.
            const DWORD size = DWORD(std::min<size_t>(body.size() - at, 1u << 24));
            DWORD written = 0;
            // A short write continues from where it stopped; one that wrote nothing counts as a
            // failure, or the loop would not end.
            if (!WriteFile(file.get(), body.data() + at, size, &written, nullptr) || written == 0) {
                const std::string error = last_os_error_text();
                // Close before returning: installer is destroyed before file, and its DeleteFileW
                // would fail while this unshared handle is open. The error text is taken first
                // because closing may change the last error.
                file.reset();
                return std::unexpected(file_error_text(error, path_text(path)));
            }
            at += written;
        }
        // Closed here rather than on scope exit, so that a failure is reported and the installer
        // can be started without a sharing conflict.
        if (!file.close()) return std::unexpected(file_error_text(last_os_error_text(), path_text(path)));
        return installer;
    }
}

// Strict, because these texts decide which folder is meant; replacing bad characters could make
// two different folders look equal.
std::optional<std::string> utf8_of(std::wstring_view text) { return utf16_to_utf8_strict(text); }

}  // namespace

// Unless keep() was called after a successful start, the file disappears with the last shared
// pointer to it.
InstallerFile::~InstallerFile() {
    if (!kept_) discard();
}

void InstallerFile::discard() {
    if (path_.empty()) return;
    DeleteFileW(path_.c_str());
    // An empty path makes a second discard() do nothing and tells start_installer that there is no
    // file left.
    path_.clear();
}

std::expected<std::shared_ptr<InstallerFile>, std::string> download_installer_from(const HttpsEndpoint& site,
                                                                                   const UpdateInfo& info) {
    if (!info.installer) return std::unexpected(std::string(kNoInstallerText));
    auto body = https_get_from(site, info.installer->path, kInstallerMediaType, kInstallerMaxBytes,
                               kInstallerMaxSeconds);
    if (!body) return std::unexpected(std::move(body.error()));
    // Verified while still in memory, so a body that fails the check never reaches the disk as an
    // executable.
    if (auto verified = verify_installer_body(*body, info.installer->sha256, system_sha256_hex); !verified)
        return std::unexpected(std::move(verified.error()));
    return write_temporary_installer(*body);
}

std::expected<std::shared_ptr<InstallerFile>, std::string> download_installer(const UpdateInfo& info) {
    return download_installer_from(update_site(), info);
}

void run_update_download_thread(UpdateInfo info, Sender<UpdateDownloadOutcome> outcome_tx, RepaintHandle repaint) {
    // A failure that escapes ends the thread without an outcome: the receiver reports the
    // download as interrupted. An outcome nobody receives is dropped, deleting the file.
    try {
        auto result = download_installer(info);
        if (result) {
            outcome_tx.send(UpdateDownloaded{std::move(*result)});
        } else {
            outcome_tx.send(UpdateDownloadFailed{std::move(result.error())});
        }
    } catch (...) {
    }
    // The sender is let go before the repaint, so the receiver, when it wakes, finds either the
    // outcome or a closed channel.
    outcome_tx.reset();
    repaint.repaint();
}

// Opens the folder and asks the system for its final path, which resolves links and yields the
// "\\?\" form. A folder that does not exist therefore has no canonical path.
std::optional<std::wstring> canonical_folder(const std::filesystem::path& folder) {
    // FILE_FLAG_BACKUP_SEMANTICS is what allows CreateFileW to open a directory.
    UniqueFile handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::nullopt;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle.get(), buffer.data(), DWORD(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        // On success the length excludes the terminator and is below the buffer size; if the
        // buffer is too small, the call returns the size it needs and the loop tries again.
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

std::optional<std::filesystem::path> program_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return std::nullopt;
        // When the buffer is too small, GetModuleFileNameW cuts the path and returns the full
        // buffer size, so only a smaller length proves the path complete. The buffer doubles from
        // 260 up to 33280 before giving up.
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

bool install_location_matches(InstallHive hive, std::wstring_view canonical) {
    std::vector<wchar_t> value(kInstallLocationUnits);
    DWORD bytes = DWORD(value.size() * sizeof(wchar_t));
    const HKEY root = hive == InstallHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // Reads the 64-bit registry view whatever the bitness of this program, and fails for a value
    // that is not a plain string.
    if (RegGetValueW(root, kUninstallKey, kInstallLocationValue, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr,
                     value.data(), &bytes) != ERROR_SUCCESS)
        return false;
    const std::wstring location(value.data(), wcsnlen(value.data(), value.size()));
    if (location.empty()) return false;
    const auto location_canonical = canonical_folder(location);
    if (!location_canonical) return false;
    const auto a = utf8_of(*location_canonical);
    const auto b = utf8_of(canonical);
    return a && b && same_windows_folder(*a, *b);
}

// Both hives are read even if the first one matches, because install_scope refuses a folder that
// both of them name.
std::optional<std::string_view> find_install_scope(std::wstring_view canonical) {
    const bool machine = install_location_matches(InstallHive::LocalMachine, canonical);
    const bool user = install_location_matches(InstallHive::CurrentUser, canonical);
    return install_scope(machine, user);
}

bool is_installed_copy() {
    const auto folder = program_folder();
    if (!folder) return false;
    const auto canonical = canonical_folder(*folder);
    return canonical && find_install_scope(*canonical).has_value();
}

// Returns true when the installer was started with the silent switches and false when it was
// opened without any.
std::expected<bool, std::string> start_installer(const std::shared_ptr<DownloadedInstaller>& installer,
                                                 NativeWindow owner) {
    // Gives null for an empty pointer as well as for another kind of DownloadedInstaller.
    auto* file = dynamic_cast<InstallerFile*>(installer.get());
    if (!file || file->path().empty()) return std::unexpected(std::string("файл установщика отсутствует"));

    // Any failure on the way to a scope opens the installer without switches.
    std::optional<std::wstring> parameters;
    if (const auto folder = program_folder()) {
        if (const auto canonical = canonical_folder(*folder)) {
            const auto scope = find_install_scope(*canonical);
            // The switches get the folder as the module path spells it; the canonical form with
            // its "\\?\" prefix serves just for the comparison.
            const auto folder_text = utf8_of(folder->native());
            if (scope && folder_text) {
                if (auto text = silent_installer_parameters(*scope, *folder_text))
                    parameters = utf8_to_utf16_lossy(*text);
            }
        }
    }

    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(static_cast<HWND>(owner), L"open", file->path().c_str(),
                      parameters ? parameters->c_str() : nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32. On failure the file is deleted, so
    // another start with the same object ends in the missing-file error above.
    if (result <= 32) {
        file->discard();
        return std::unexpected(fmt::format("Запуск отменён или недоступен (код Windows {})", result));
    }
    // The started installer still needs its file after this object is gone, so the destructor must
    // not delete it.
    file->keep();
    return parameters.has_value();
}

}  // namespace zelmot
