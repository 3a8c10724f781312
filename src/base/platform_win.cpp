#include <windows.h>

#include <vector>

#include "base/error_text.h"
#include "base/platform.h"
#include "base/unique_handles_win.h"

namespace zelmot {

std::optional<std::filesystem::path> env_path(const char* name) {
    // Each char is widened on its own, which is right for ASCII names only.
    std::wstring wname(name, name + std::char_traits<char>::length(name));
    // With no buffer the call returns the size needed including the terminator; the second call
    // returns the length without it. For the value "abc" that is 4 and then 3.
    DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::vector<wchar_t> buffer(size);
    DWORD length = GetEnvironmentVariableW(wname.c_str(), buffer.data(), size);
    // An empty value has length 0 and is reported as none. A length of `size` or more means the
    // variable grew between the two calls and the buffer was not filled.
    if (length == 0 || length >= size) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

std::filesystem::path temp_folder() {
    wchar_t buffer[MAX_PATH + 2];
    DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    // On success the length excludes the terminator, so MAX_PATH + 1 is the most that fits. A
    // larger value is the size the call would have needed, and the buffer then holds no path.
    if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(buffer, length));
}

bool path_has_attributes(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::expected<BoundedRead, std::string> read_file_up_to(const std::filesystem::path& path, uint64_t max_bytes) {
    // Sharing read, write and delete lets the open succeed while another program holds the file
    // for writing, and lets others rename or delete it during the read.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::unexpected(last_os_error_text());
    BoundedRead read;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return std::unexpected(last_os_error_text());
    read.size = uint64_t(size.QuadPart);
    if (read.size > max_bytes) {
        read.too_large = true;
        return read;
    }
    // The size is a first allocation, not a promise: the file may shrink or grow before the loop
    // reaches its end.
    read.bytes.reserve(size_t(read.size));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return std::unexpected(last_os_error_text());
        }
        // A successful read of zero bytes is how ReadFile reports end of file.
        if (got == 0) break;
        if (read.bytes.size() + got > max_bytes) {
            // The bytes gathered so far are dropped, and `size` becomes the amount seen up to now,
            // which may be less than the file's whole length.
            read = {{}, true, read.bytes.size() + got};
            return read;
        }
        read.bytes.append(buffer, got);
    }
    read.size = read.bytes.size();
    return read;
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    auto read = read_file_up_to(path, UINT64_MAX);
    if (!read) return std::unexpected(read.error());
    return std::move(read->bytes);
}

std::expected<void, std::string> create_folders(const std::filesystem::path& path) {
    if (path.empty()) return {};
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
        // Something that is not a folder already holds the name, so nothing can be created there.
        return std::unexpected(os_error_text(ERROR_ALREADY_EXISTS));
    }
    auto parent = path.parent_path();
    // The root is never created: for "C:\a\b" the recursion makes "C:\a" and stops, as the parent
    // of that is "C:\". If the drive is absent, the error comes from creating the first folder
    // under it.
    if (!parent.empty() && parent != path && parent != path.root_path()) {
        if (auto r = create_folders(parent); !r) return r;
    }
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        DWORD error = GetLastError();
        // Another process may have made the folder after the attribute check, which is as good as
        // making it here.
        if (error != ERROR_ALREADY_EXISTS) return std::unexpected(os_error_text(error));
    }
    return {};
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view bytes) {
    // Share mode 0 keeps other programs from opening the file while it is half written.
    // CREATE_ALWAYS empties an existing file at once, so a later failure does not bring the old
    // contents back.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::unexpected(last_os_error_text());
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB; 2.5
        // GiB takes at least three writes.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr)) {
            return std::unexpected(last_os_error_text());
        }
        // A device that takes nothing would otherwise keep this loop going for ever.
        if (written == 0) return std::unexpected(os_error_text(ERROR_WRITE_FAULT));
        done += written;
    }
    return {};
}

std::expected<void, std::string> flush_file(const std::filesystem::path& path) {
    // FlushFileBuffers demands a handle with write access, even though nothing is written here.
    // OPEN_EXISTING keeps the contents and fails if the file is absent.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::unexpected(last_os_error_text());
    if (!FlushFileBuffers(file.get())) return std::unexpected(last_os_error_text());
    return {};
}

std::expected<void, MoveFailure> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        return std::unexpected(
            MoveFailure{os_error_text(error), error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED});
    }
    return {};
}

std::expected<void, std::string> remove_file(const std::filesystem::path& path) {
    if (!DeleteFileW(path.c_str())) {
        DWORD error = GetLastError();
        // A missing parent folder also means that the file is not there.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return std::unexpected(os_error_text(error));
    }
    return {};
}

uint64_t system_time_filetime() {
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace zelmot
