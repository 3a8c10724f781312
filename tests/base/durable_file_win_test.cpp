// The replacing move on the system itself: a target that another handle holds open without
// FILE_SHARE_DELETE, as a virus scanner or an indexer does for a moment, refuses the move
// until it is let go.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/durable_file.h"
#include "base/error_text.h"
#include "base/unique_handles_win.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

// The target opened the way a scanner opens it: reading, others may read and write, but
// nobody may delete or replace it.
UniqueFile hold_open(const std::filesystem::path& path) {
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class HeldTarget : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(write_whole_file(target_, "old"));
        ASSERT_TRUE(write_whole_file(part_, "new"));
        holder_ = hold_open(target_);
        ASSERT_TRUE(holder_);
        // The real move, counted; the pause is the caller's.
        steps_.move = [this](const std::filesystem::path& from, const std::filesystem::path& to) {
            ++moves_;
            return replace_file(from, to);
        };
    }

    test::TempDir dir_{"zelmot-held"};
    std::filesystem::path target_ = dir_.path() / "settings.json";
    std::filesystem::path part_ = dir_.path() / "settings.tmp";
    UniqueFile holder_;
    FileSteps steps_;
    int moves_ = 0;
};

TEST_F(HeldTarget, LetGoDuringTheRetriesTheMoveGoesThrough) {
    int pauses = 0;
    steps_.pause = [&](std::chrono::milliseconds span) {
        if (++pauses == 2) holder_.reset();  // the scanner is done after the second refusal
        Sleep(DWORD(span.count()));
    };
    ASSERT_TRUE(commit_written_file(part_, target_, steps_));
    EXPECT_EQ(moves_, 3);
    EXPECT_EQ(*read_whole_file(target_), "new");
    EXPECT_FALSE(path_has_attributes(part_));
}

TEST_F(HeldTarget, HeldThroughoutTheMoveFailsWithTheSystemsText) {
    steps_.pause = [](std::chrono::milliseconds) {};
    auto committed = commit_written_file(part_, target_, steps_);
    ASSERT_FALSE(committed);
    EXPECT_EQ(moves_, kReplaceTries);
    // Windows calls it a sharing violation, Wine access denied.
    EXPECT_TRUE(committed.error() == os_error_text(ERROR_ACCESS_DENIED) ||
                committed.error() == os_error_text(ERROR_SHARING_VIOLATION))
        << committed.error();
    holder_.reset();
    EXPECT_EQ(*read_whole_file(target_), "old");
    EXPECT_EQ(*read_whole_file(part_), "new");
}

TEST(DurableFileOnTheSystem, AMoveThatCannotEverWorkIsNotRetried) {
    test::TempDir dir{"zelmot-missing"};
    FileSteps steps;
    int pauses = 0;
    steps.pause = [&](std::chrono::milliseconds) { ++pauses; };
    steps.flush = [](const std::filesystem::path&) -> std::expected<void, std::string> { return {}; };
    auto committed = commit_written_file(dir.path() / "gone.tmp", dir.path() / "out", steps);
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(), os_error_text(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(pauses, 0);
}

}  // namespace
}  // namespace zelmot
