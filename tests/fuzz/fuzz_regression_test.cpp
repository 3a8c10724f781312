// Every fuzz seed and every input that once broke a reader, through the fuzz targets' own
// bodies: natively, and with the sanitizers in the sanitizer build.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/platform.h"
#include "fuzz_targets.h"

namespace zelmot {
namespace {

TEST(FuzzRegression, SeedsAndFoundInputsPassEveryTarget) {
    const std::filesystem::path folders[] = {ZELMOT_FUZZ_SEEDS, ZELMOT_TEST_DATA "/fuzz"};
    size_t inputs = 0;
    for (const auto& target : fuzz::kTargets) {
        for (const auto& folder : folders) {
            const auto dir = folder / target.name;
            if (!std::filesystem::is_directory(dir)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                auto bytes = read_whole_file(entry.path());
                ASSERT_TRUE(bytes) << entry.path();
                SCOPED_TRACE(entry.path().string());
                target.run(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
                ++inputs;
            }
        }
    }
    EXPECT_GT(inputs, 30u);
}

}  // namespace
}  // namespace zelmot
