#include "record_overlay/mp4_writer.h"

#include <algorithm>

namespace zelmot {

namespace {
constexpr int64_t kUnitsPerSecond = 10'000'000;  // 100-nanosecond units
}

uint32_t video_bitrate(int32_t width, int32_t height) {
    // Widened, so no size can wrap around to a tiny bitrate.
    const uint64_t bits = uint64_t(uint32_t(std::max(width, 0))) * uint32_t(std::max(height, 0)) * kVideoBitsPerPixel;
    return uint32_t(std::clamp<uint64_t>(bits, kMinVideoBitrate, kMaxVideoBitrate));
}

int32_t video_stride(int32_t width) { return width * int32_t(kVideoBytesPerPixel); }

uint64_t pack_video_pair(uint32_t high, uint32_t low) { return uint64_t(high) << 32 | low; }

int64_t test_video_sample_time(int index) { return int64_t(index) * kUnitsPerSecond / kVideoFrameRate; }

}  // namespace zelmot
