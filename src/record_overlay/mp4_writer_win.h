// The MP4 writer on Media Foundation's sink writer: one H.264 stream at 30 frames per second
// fed with 32-bit RGB frames, and the self-test's short video. Everything runs on the
// calling thread, which start_media_foundation joins to the multithreaded apartment.
#pragma once

#include <windows.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "base/unique_handles_win.h"

namespace zelmot {

// A failing HRESULT with its text: the system's description, a blank and the code in
// parentheses ("(0x80070057)"), or the code alone when there is no description.
struct MediaError {
    HRESULT code = S_OK;
    std::string text;
};
MediaError media_error(HRESULT code);

// Owning it means this thread has initialised COM and started Media Foundation; dropping it
// (stop_media_foundation) undoes both.
class MediaFoundationGuard {
public:
    MediaFoundationGuard() = default;
    MediaFoundationGuard(MediaFoundationGuard&& other) noexcept : active_(std::exchange(other.active_, false)) {}
    MediaFoundationGuard& operator=(MediaFoundationGuard&& other) noexcept;
    MediaFoundationGuard(const MediaFoundationGuard&) = delete;
    MediaFoundationGuard& operator=(const MediaFoundationGuard&) = delete;
    ~MediaFoundationGuard() { stop_media_foundation(*this); }

    friend std::expected<MediaFoundationGuard, MediaError> start_media_foundation();
    friend void stop_media_foundation(MediaFoundationGuard& guard);

private:
    bool active_ = false;
};

// The first call loads Media Foundation (the program does not import it); where a module or
// function is missing, every call fails with "<module>: <the system's text>", COM untouched.
std::expected<MediaFoundationGuard, MediaError> start_media_foundation();
// MFShutdown (a failure is ignored), then CoUninitialize; nothing for a guard already stopped.
void stop_media_foundation(MediaFoundationGuard& guard);

// A video type with the six attributes every stream of ours has, in their order.
std::expected<UniqueCom<IMFMediaType>, MediaError> make_video_media_type(const GUID& subtype, int32_t width,
                                                                        int32_t height);

// One open video file. Dropped without finish_mp4_writer, it is released and the file is
// not a finished MP4.
struct Mp4Writer {
    UniqueCom<IMFSinkWriter> sink_writer;
    DWORD stream_index = 0;
    int32_t width = 0;
    int32_t height = 0;
};

std::expected<Mp4Writer, MediaError> create_mp4_writer(const std::filesystem::path& path, int32_t width,
                                                       int32_t height);
// `pixels`: width × height × 4 bytes, rows top to bottom, blue, green, red and one ignored
// byte each. `sample_time` in 100-nanosecond units.
std::expected<void, MediaError> write_video_frame(Mp4Writer& writer, std::span<const uint8_t> pixels,
                                                  int64_t sample_time);
// Finalize, then release; the file is complete only after this.
std::expected<void, MediaError> finish_mp4_writer(Mp4Writer writer);

// The self-test's encoder check: 15 grey frames of 320 × 240. The bare error text on failure.
std::expected<void, std::string> write_test_video(const std::filesystem::path& path);

}  // namespace zelmot
