/*
 * Checks how a file is replaced without ever exposing a half-written one: write a temporary, flush
 * it, move it over the target, and clean up on failure. FileSteps makes each system call
 * replaceable, so the first tests script failures and compare the exact sequence of calls, and
 * another counts the retries of a blocked move without sleeping. The last test runs the default
 * steps in a real temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/durable_file.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

// Records each step as "write tmp", "flush tmp", "move tmp>out", "remove tmp"; `fail_at`
// names the step that fails.
struct StepLog {
    std::vector<std::string> steps;
    // Matched as a prefix of the step's name, so "move" covers "move tmp>out"; empty means that
    // nothing fails.
    std::string fail_at;

    std::expected<void, std::string> step(std::string name) {
        // Every string starts with the empty one, hence the second condition. This is worked out
        // before the name is moved into the log.
        const bool fails = name.starts_with(fail_at) && !fail_at.empty();
        // Logged before the failure is returned, so a failing step still appears in the sequence.
        steps.push_back(std::move(name));
        if (fails) return std::unexpected("disk full");
        return {};
    }
    // The lambdas capture this, so the log must outlive the returned steps and stay where it is.
    FileSteps file_steps() {
        FileSteps s;
        s.write = [this](const std::filesystem::path& p, std::string_view) { return step("write " + p.string()); };
        s.flush = [this](const std::filesystem::path& p) { return step("flush " + p.string()); };
        s.move = [this](const std::filesystem::path& a,
                        const std::filesystem::path& b) -> std::expected<void, MoveFailure> {
            auto moved = step("move " + a.string() + ">" + b.string());
            // The blocked mark keeps its default here, and the expected logs show a single move:
            // such a failure is not retried.
            if (!moved) return std::unexpected(MoveFailure{moved.error()});
            return {};
        };
        s.remove = [this](const std::filesystem::path& p) { return step("remove " + p.string()); };
        return s;
    }
};

TEST(DurableFile, FlushesBeforeTheMoveAndCleansUpAfterAnyFailure) {
    struct Case {
        const char* fail_at;
        std::vector<std::string> steps;
    };
    // Even a failed write is followed by the removal, since it may have left a partial file. The
    // flush stands before the move so that the target's name never points to contents not yet
    // flushed.
    const Case cases[] = {
        {"", {"write tmp", "flush tmp", "move tmp>out"}},
        {"write", {"write tmp", "remove tmp"}},
        {"flush", {"write tmp", "flush tmp", "remove tmp"}},
        {"move", {"write tmp", "flush tmp", "move tmp>out", "remove tmp"}},
    };
    for (const Case& c : cases) {
        StepLog log{{}, c.fail_at};
        auto result = write_file_atomically("out", "bytes", "tmp", log.file_steps());
        EXPECT_EQ(result.has_value(), std::string(c.fail_at).empty()) << c.fail_at;
        if (!result) {
            EXPECT_EQ(result.error(), "disk full");
        }
        EXPECT_EQ(log.steps, c.steps) << c.fail_at;
    }
}

TEST(DurableFile, ACommitWhoseMoveFailsKeepsTheWrittenFile) {
    // Unlike write_file_atomically, the commit has no removal step: after a failed move the
    // finished file is still there for the caller.
    StepLog log{{}, "move"};
    EXPECT_FALSE(commit_written_file("part", "final", log.file_steps()));
    EXPECT_EQ(log.steps, (std::vector<std::string>{"flush part", "move part>final"}));
}

// The answers of a move that another process blocks for a while: `busy` refusals, then the
// last answer (success when `last` is empty).
TEST(DurableFile, AMoveThatAnotherProcessBlocksIsTriedAgainForAShortBoundedTime) {
    // More refusals than the tries allowed, so in that case the last answer is never reached.
    constexpr int kForever = 1000;
    const std::string kDenied = "Access is denied. (os error 5)";
    const std::string kMissing = "The system cannot find the file specified. (os error 2)";
    struct Case {
        const char* name;
        int busy;
        std::string last;
        int tries;  // moves made
        std::string error;  // empty: committed
    };
    // In the last case moves 1 and 2 are refused as blocked and move 3 meets another error, which
    // ends the loop at once: three tries with two pauses between them.
    const Case cases[] = {
        {"blocked, then free", 3, "", 4, ""},
        {"blocked throughout", kForever, "", kReplaceTries, kDenied},
        {"another error is not retried", 0, kMissing, 1, kMissing},
        {"blocked, then another error", 2, kMissing, 3, kMissing},
    };
    for (const Case& c : cases) {
        int moves = 0;
        std::chrono::milliseconds paused{0};
        FileSteps steps;
        steps.flush = [](const std::filesystem::path&) -> std::expected<void, std::string> { return {}; };
        steps.move = [&](const std::filesystem::path&,
                         const std::filesystem::path&) -> std::expected<void, MoveFailure> {
            // The true marks the refusal as temporary, which is what allows another try; the false
            // below makes the failure final.
            if (moves++ < c.busy) return std::unexpected(MoveFailure{kDenied, true});
            if (!c.last.empty()) return std::unexpected(MoveFailure{c.last, false});
            return {};
        };
        // Only adds up the requested time, so the case that is blocked throughout runs without
        // waiting.
        steps.pause = [&](std::chrono::milliseconds span) { paused += span; };

        auto committed = commit_written_file("part", "final", steps);
        EXPECT_EQ(committed ? std::string() : committed.error(), c.error) << c.name;
        EXPECT_EQ(moves, c.tries) << c.name;
        EXPECT_EQ(paused, (c.tries - 1) * kReplaceRetryPause) << c.name << ": a pause between tries, none after";
    }
    // Blocked throughout, the caller waits about half a second, never much longer.
    EXPECT_GE((kReplaceTries - 1) * kReplaceRetryPause, std::chrono::milliseconds(300));
    EXPECT_LE((kReplaceTries - 1) * kReplaceRetryPause, std::chrono::milliseconds(1000));
}

TEST(DurableFile, ReplacesAFileOnDiskAndLeavesNoTemporary) {
    test::TempDir dir;
    const auto target = dir.path() / "Скриншот.png";
    const auto temporary = dir.path() / "Скриншот.png.part";
    ASSERT_TRUE(write_whole_file(target, "old"));
    ASSERT_TRUE(write_file_atomically(target, "new contents", temporary));
    EXPECT_EQ(*read_whole_file(target), "new contents");
    // A successful move takes the temporary away with it, so no removal is needed.
    EXPECT_FALSE(path_has_attributes(temporary));

    // A temporary in a folder that does not exist: the write fails, the old file stays.
    EXPECT_FALSE(write_file_atomically(target, "lost", dir.path() / "gone" / "x.part"));
    EXPECT_EQ(*read_whole_file(target), "new contents");

    // Flushing a missing file is an error, but removing one counts as success, so the clean-up can
    // run whether or not the write got as far as creating the file.
    EXPECT_FALSE(flush_file(dir.path() / "missing"));
    EXPECT_TRUE(remove_file(dir.path() / "missing"));
}

}  // namespace
}  // namespace zelmot
