// The few system services that platform-free code needs (environment, files, clock), with
// errors in the user-facing OS-error form. Implemented per platform (Win32, and POSIX so
// that core code is tested natively too).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelmot {

// An environment variable's value as a path, none when unset (read as UTF-16 on Windows).
std::optional<std::filesystem::path> env_path(const char* name);
// The system temporary folder.
std::filesystem::path temp_folder();

// True when the file system reports attributes for the path (it exists and is reachable).
bool path_has_attributes(const std::filesystem::path& path);
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// A read that refuses a file holding more than its bound: `bytes` is empty then, and
// `size` says how large the file is.
struct BoundedRead {
    std::string bytes;
    bool too_large = false;
    uint64_t size = 0;
};
// The file's size is asked of the open file before anything is allocated, and reading
// stops past the bound should the file grow meanwhile.
std::expected<BoundedRead, std::string> read_file_up_to(const std::filesystem::path& path, uint64_t max_bytes);
// Creates the folder and every missing parent.
std::expected<void, std::string> create_folders(const std::filesystem::path& path);
// Creates the file or replaces its contents. A write that makes no progress is an error.
std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view bytes);
// Makes the file's written contents durable (on the disk, not only in the system's cache),
// whoever wrote them.
std::expected<void, std::string> flush_file(const std::filesystem::path& path);
// A replacing move that failed. `busy`: the system refused it as a sharing violation or as
// access denied, which is what it answers while another process (a virus scanner, an
// indexer, a backup agent) holds one of the files open for a moment.
struct MoveFailure {
    std::string text;
    bool busy = false;
};
// Moves `from` to `to`, replacing `to` when it exists.
std::expected<void, MoveFailure> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes the file; one that is not there is no error.
std::expected<void, std::string> remove_file(const std::filesystem::path& path);

// The system time in 100-nanosecond intervals since 1601-01-01 UTC (a Windows FILETIME).
uint64_t system_time_filetime();

}  // namespace zelmot
