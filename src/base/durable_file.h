// Writing a file whole or not at all: the bytes go to a temporary file beside the target,
// are made durable, and only then move over the target, so a crash or a power cut at any
// moment leaves the previous file or the new one under the target's name, never a part.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/platform.h"

namespace zelmot {

// The file operations used, the platform's unless a test watches their order.
struct FileSteps {
    std::function<std::expected<void, std::string>(const std::filesystem::path&, std::string_view)> write =
        write_whole_file;
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> flush = flush_file;
    std::function<std::expected<void, std::string>(const std::filesystem::path&, const std::filesystem::path&)>
        move = replace_file;
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> remove = remove_file;
};

// Flushes a finished temporary file, then moves it over `target`. On failure the temporary
// file stays where it is (the caller decides whether it is worth keeping).
std::expected<void, std::string> commit_written_file(const std::filesystem::path& temporary,
                                                     const std::filesystem::path& target,
                                                     const FileSteps& steps = {});

// Writes `bytes` to `temporary`, then commits it over `target`; on failure the temporary file
// is removed and the target keeps its previous contents.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const std::filesystem::path& temporary,
                                                       const FileSteps& steps = {});

}  // namespace zelmot
