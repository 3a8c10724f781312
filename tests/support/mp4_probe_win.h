// For Windows tests under the test bed: what is in an MP4 file, as ffprobe and ffmpeg on the
// bed's host read it (asked through the bed's encoder service).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace zelmot::encoder_bed {

struct Mp4Facts {
    std::string format;  // ffprobe's container names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string codec;   // of the first video stream, e.g. "h264"
    int width = 0;
    int height = 0;
    std::vector<int64_t> times;  // the frames' timestamps in 100 ns units, in presentation order
};

std::expected<Mp4Facts, std::string> probe_mp4(const std::filesystem::path& file);

struct DecodedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first, R, G, B, A
};

// Frame `index` (0 = first, in presentation order), decoded.
std::expected<DecodedFrame, std::string> decode_mp4_frame(const std::filesystem::path& file, int index);

}  // namespace zelmot::encoder_bed
