// The video's numbers: the bitrate rule and the self-test video's sample times.
#include <gtest/gtest.h>

#include "record_overlay/mp4_writer.h"

namespace zelmot {
namespace {

TEST(VideoBitrate, FiveBitsPerPixelWithinTheBounds) {
    struct Case {
        int32_t width, height;
        uint32_t bitrate;
    };
    const Case cases[] = {
        {16, 16, 750'000},            // the lower bound
        {500, 300, 750'000},          // 150,000 pixels: still the bound
        {500, 301, 752'500},          // just above it
        {1280, 800, 5'120'000},
        {1920, 1080, 10'368'000},
        {2999, 2000, 29'990'000},
        {3000, 2000, 30'000'000},     // 6,000,000 pixels: the upper bound
        {3840, 2160, 30'000'000},     // not 41,472,000
        {65535, 65535, 30'000'000},   // no wrap-around to a tiny value
        {0, 100, 750'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(video_bitrate(c.width, c.height), c.bitrate) << c.width << " x " << c.height;
    }
}

TEST(VideoFormat, StrideSizePairsAndTestVideoTimes) {
    EXPECT_EQ(video_stride(320), 1280);
    EXPECT_EQ(pack_video_pair(320, 240), (uint64_t(320) << 32) | 240);
    EXPECT_EQ(pack_video_pair(30, 1), 0x0000001E00000001ull);
    EXPECT_EQ(test_video_sample_time(0), 0);
    EXPECT_EQ(test_video_sample_time(1), 333'333);
    EXPECT_EQ(test_video_sample_time(14), 4'666'666);
}

}  // namespace
}  // namespace zelmot
