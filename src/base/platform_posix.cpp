// Native stand-in for the Win32 file services, so core code is tested on Linux too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "base/error_text.h"
#include "base/platform.h"

namespace zelmot {

// A variable set to an empty string gives an empty path; only an unset one gives none.
std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path temp_folder() {
    // The error_code overload reports an unusable temporary folder through `ec` instead of
    // throwing, so the caller still gets a path.
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : p;
}

// stat follows symbolic links, so a link whose target is gone counts as absent.
bool path_has_attributes(const std::filesystem::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

std::expected<BoundedRead, std::string> read_file_up_to(const std::filesystem::path& path, uint64_t max_bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_os_error_text());
    // The error text is taken before the close, because close may overwrite errno.
    auto failed = [fd]() -> std::unexpected<std::string> {
        auto err = last_os_error_text();
        ::close(fd);
        return std::unexpected(err);
    };
    BoundedRead read;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return failed();
    read.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (read.size > max_bytes) {
        ::close(fd);
        read.too_large = true;
        return read;
    }
    // The reported size only sets the first allocation. Some files, such as those under /proc,
    // report 0 and still yield bytes, so the loop below reads until end of file.
    read.bytes.reserve(size_t(read.size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed();
        }
        if (n == 0) break;
        // Checked before appending, so `bytes` never exceeds the bound. With a bound of 100, 90
        // bytes held and 20 just read, the result is too_large with size 110: what was seen so
        // far, not the file's full length.
        if (read.bytes.size() + size_t(n) > max_bytes) {
            ::close(fd);
            return BoundedRead{{}, true, read.bytes.size() + size_t(n)};
        }
        read.bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    read.size = read.bytes.size();
    return read;
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    // No size can exceed UINT64_MAX, so too_large is never set here and needs no check.
    auto read = read_file_up_to(path, UINT64_MAX);
    if (!read) return std::unexpected(read.error());
    return std::move(read->bytes);
}

std::expected<void, std::string> create_folders(const std::filesystem::path& path) {
    if (path.empty()) return {};
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return std::unexpected(os_error_text(ENOTDIR));
    }
    // Parents are made first, by recursion. For "a/b/c" with only "a" present, the call for "a/b"
    // finds "a", makes "b", and then this call makes "c". The recursion ends at an existing
    // folder, at an empty parent (relative path) or at the root, which is its own parent.
    auto parent = path.parent_path();
    if (!parent.empty() && parent != path) {
        if (auto r = create_folders(parent); !r) return r;
    }
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(last_os_error_text());
    return {};
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view bytes) {
    // O_TRUNC drops the old contents at once, so an error further on leaves the file empty or
    // partly written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_os_error_text());
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so `done` moves on by what was really written and
        // the rest is offered again.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto err = last_os_error_text();
            ::close(fd);
            return std::unexpected(err);
        }
        if (n == 0) {
            ::close(fd);
            return std::unexpected(os_error_text(EIO));
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a delayed write error only at close, so its result counts as well.
    if (::close(fd) != 0) return std::unexpected(last_os_error_text());
    return {};
}

// fsync acts on the file and not just on this descriptor, so it covers data written earlier
// through another one. The open must not truncate.
std::expected<void, std::string> flush_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_os_error_text());
    if (::fsync(fd) != 0) {
        auto err = last_os_error_text();
        ::close(fd);
        return std::unexpected(err);
    }
    if (::close(fd) != 0) return std::unexpected(last_os_error_text());
    return {};
}

std::expected<void, MoveFailure> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        return std::unexpected(MoveFailure{os_error_text(uint32_t(error)), error == EBUSY});
    }
    return {};
}

std::expected<void, std::string> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(last_os_error_text());
    return {};
}

uint64_t system_time_filetime() {
    // The Unix epoch in 100 ns units since 1601. One second after it, 1,000,000,000 ns / 100 adds
    // 10,000,000 units.
    constexpr int64_t kUnixEpochAsFiletime = 116'444'736'000'000'000;
    auto since_unix = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    return static_cast<uint64_t>(kUnixEpochAsFiletime + since_unix / 100);
}

}  // namespace zelmot
