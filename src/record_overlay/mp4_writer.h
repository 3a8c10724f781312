// The numbers of the program's videos that do not need Media Foundation: the bitrate rule,
// the frame rate and sample duration, the stride of the input frames and the self-test's
// short video. The writer itself lives in mp4_writer_win.
#pragma once

#include <cstdint>

namespace zelmot {

inline constexpr uint32_t kVideoFrameRate = 30;  // frames per second, as 30 / 1
inline constexpr int64_t kVideoSampleDuration = 333'333;  // one frame in 100-nanosecond units
inline constexpr uint32_t kVideoBitsPerPixel = 5;          // per second
inline constexpr uint32_t kMinVideoBitrate = 750'000;
inline constexpr uint32_t kMaxVideoBitrate = 30'000'000;
inline constexpr uint32_t kVideoBytesPerPixel = 4;  // blue, green, red, ignored

// The self-test's encoder check: 15 mid-grey frames of 320 × 240, half a second.
inline constexpr int32_t kTestVideoWidth = 320;
inline constexpr int32_t kTestVideoHeight = 240;
inline constexpr int kTestVideoFrames = 15;
inline constexpr uint8_t kTestVideoGrey = 127;

// Width × height × 5 bits per second, clamped to 750,000 … 30,000,000.
uint32_t video_bitrate(int32_t width, int32_t height);
// Bytes from one row to the next: positive, the rows run top-down.
int32_t video_stride(int32_t width);
// A size or ratio as Media Foundation packs it: the first value in the upper 32 bits.
uint64_t pack_video_pair(uint32_t high, uint32_t low);
// Sample time of frame `index` of the test video: index × 10,000,000 ÷ 30.
int64_t test_video_sample_time(int index);

}  // namespace zelmot
