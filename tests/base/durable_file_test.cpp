/*
 * Checks the order of steps by which a file is replaced through a temporary one, and what remains
 * after a failure. The first two tests swap the file system for a log that can fail at a chosen
 * step, so each failure path runs without touching the disk. The last one uses the real steps in a
 * temporary folder and looks at the files left there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/durable_file.h"
#include "test_support.h"

namespace zelmot {
namespace {

// Records each step as "write tmp", "flush tmp", "move tmp>out", "remove tmp"; `fail_at`
// names the step that fails.
struct StepLog {
    std::vector<std::string> steps;
    std::string fail_at;

    std::expected<void, std::string> step(std::string name) {
        // The empty check is needed because each name starts with an empty prefix; without it the
        // case with no failure would fail at once.
        const bool fails = name.starts_with(fail_at) && !fail_at.empty();
        // Logged even when it fails, so an attempted step shows up in the expected list.
        steps.push_back(std::move(name));
        if (fails) return std::unexpected("disk full");
        return {};
    }
    // The callbacks hold this log's address, so it must outlive them and stay in place.
    FileSteps file_steps() {
        FileSteps s;
        s.write = [this](const std::filesystem::path& p, std::string_view) { return step("write " + p.string()); };
        s.flush = [this](const std::filesystem::path& p) { return step("flush " + p.string()); };
        s.move = [this](const std::filesystem::path& a, const std::filesystem::path& b) {
            return step("move " + a.string() + ">" + b.string());
        };
        s.remove = [this](const std::filesystem::path& p) { return step("remove " + p.string()); };
        return s;
    }
};

// The temporary is removed even after a failed write, which may have left part of a file, and the
// caller still gets the error of the step that failed.
TEST(DurableFile, FlushesBeforeTheMoveAndCleansUpAfterAnyFailure) {
    struct Case {
        const char* fail_at;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"", {"write tmp", "flush tmp", "move tmp>out"}},
        {"write", {"write tmp", "remove tmp"}},
        {"flush", {"write tmp", "flush tmp", "remove tmp"}},
        {"move", {"write tmp", "flush tmp", "move tmp>out", "remove tmp"}},
    };
    for (const Case& c : cases) {
        // A new log for each case, as steps accumulate.
        StepLog log{{}, c.fail_at};
        auto result = write_file_atomically("out", "bytes", "tmp", log.file_steps());
        EXPECT_EQ(result.has_value(), std::string(c.fail_at).empty()) << c.fail_at;
        if (!result) {
            EXPECT_EQ(result.error(), "disk full");
        }
        EXPECT_EQ(log.steps, c.steps) << c.fail_at;
    }
}

// Unlike the atomic write, a commit runs no remove step: the finished "part" file is still there
// after the failed move.
TEST(DurableFile, ACommitWhoseMoveFailsKeepsTheWrittenFile) {
    StepLog log{{}, "move"};
    EXPECT_FALSE(commit_written_file("part", "final", log.file_steps()));
    EXPECT_EQ(log.steps, (std::vector<std::string>{"flush part", "move part>final"}));
}

TEST(DurableFile, ReplacesAFileOnDiskAndLeavesNoTemporary) {
    test::TempDir dir;
    const auto target = dir.path() / "Скриншот.png";
    const auto temporary = dir.path() / "Скриншот.png.part";
    ASSERT_TRUE(write_whole_file(target, "old"));
    ASSERT_TRUE(write_file_atomically(target, "new contents", temporary));
    EXPECT_EQ(*read_whole_file(target), "new contents");
    EXPECT_FALSE(path_has_attributes(temporary));

    // A temporary in a folder that does not exist: the write fails, the old file stays.
    EXPECT_FALSE(write_file_atomically(target, "lost", dir.path() / "gone" / "x.part"));
    EXPECT_EQ(*read_whole_file(target), "new contents");

    // Flushing a missing file is an error, but removing one succeeds, so a cleanup is no failure
    // when nothing was created.
    EXPECT_FALSE(flush_file(dir.path() / "missing"));
    EXPECT_TRUE(remove_file(dir.path() / "missing"));
}

}  // namespace
}  // namespace zelmot
