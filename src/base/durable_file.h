// Writing a file whole or not at all: the bytes go to a temporary file beside the target,
// are made durable, and only then move over the target, so a crash or a power cut at any
// moment leaves the previous file or the new one under the target's name, never a part.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "base/platform.h"

namespace zelmot {

// A virus scanner, an indexer or a backup agent opens every new file for a moment; a move
// that it blocks is tried this often, with this pause between tries (about half a second).
inline constexpr int kReplaceTries = 10;
inline constexpr std::chrono::milliseconds kReplaceRetryPause{50};

// The file operations used, the platform's unless a test watches their order.
struct FileSteps {
    std::function<std::expected<void, std::string>(const std::filesystem::path&, std::string_view)> write =
        write_whole_file;
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> flush = flush_file;
    std::function<std::expected<void, MoveFailure>(const std::filesystem::path&, const std::filesystem::path&)>
        move = replace_file;
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> remove = remove_file;
    std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds span) {
        std::this_thread::sleep_for(span);
    };
};

// Moves `from` over `to`; a move refused while another process holds a file open is tried
// again for a short, bounded time, and its error is the system's text of the last try.
std::expected<void, std::string> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                                const FileSteps& steps = {});

// Flushes a finished temporary file, then moves it over `target` as move_replacing does. On
// failure the temporary file stays where it is (the caller decides whether it is worth
// keeping).
std::expected<void, std::string> commit_written_file(const std::filesystem::path& temporary,
                                                     const std::filesystem::path& target,
                                                     const FileSteps& steps = {});

// Writes `bytes` to `temporary`, then commits it over `target`; on failure the temporary file
// is removed and the target keeps its previous contents.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const std::filesystem::path& temporary,
                                                       const FileSteps& steps = {});

}  // namespace zelmot
