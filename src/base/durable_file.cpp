#include "base/durable_file.h"

namespace zelmot {

std::expected<void, std::string> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                                const FileSteps& steps) {
    for (int attempt = 1;; ++attempt) {
        auto moved = steps.move(from, to);
        if (moved) return {};
        if (!moved.error().busy || attempt == kReplaceTries) return std::unexpected(std::move(moved.error().text));
        steps.pause(kReplaceRetryPause);
    }
}

std::expected<void, std::string> commit_written_file(const std::filesystem::path& temporary,
                                                     const std::filesystem::path& target, const FileSteps& steps) {
    // Without the flush a rename can reach the disk before the data, and a power cut then
    // leaves an empty file under the final name.
    if (auto flushed = steps.flush(temporary); !flushed) return flushed;
    return move_replacing(temporary, target, steps);
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const std::filesystem::path& temporary,
                                                       const FileSteps& steps) {
    auto done = steps.write(temporary, bytes);
    if (done) done = commit_written_file(temporary, target, steps);
    if (!done) (void)steps.remove(temporary);
    return done;
}

}  // namespace zelmot
