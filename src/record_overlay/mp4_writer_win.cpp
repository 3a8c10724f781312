#include "record_overlay/mp4_writer_win.h"

#include <mfapi.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error_text.h"
#include "record_overlay/mp4_writer.h"

namespace zelmot {

namespace {

constexpr ULONG kMediaFoundationVersion = 0x20070;  // MF_VERSION of the Windows 7+ interface
constexpr DWORD kStartupFull = 0;                   // MFSTARTUP_FULL

std::unexpected<MediaError> fail(HRESULT code) { return std::unexpected(media_error(code)); }

// The Media Foundation functions the writer calls, looked up when a video is first written
// rather than imported: Windows N and KN editions have no Media Foundation until the Media
// Feature Pack is installed, and the program must start and take screenshots there all the
// same. The modules stay loaded for the rest of the process.
struct MediaFoundationApi {
    decltype(&MFStartup) startup = nullptr;
    decltype(&MFShutdown) shutdown = nullptr;
    decltype(&MFCreateMediaType) create_media_type = nullptr;
    decltype(&MFCreateMemoryBuffer) create_memory_buffer = nullptr;
    decltype(&MFCreateSample) create_sample = nullptr;
    decltype(&MFCreateSinkWriterFromURL) create_sink_writer_from_url = nullptr;
};

// "<module>: <the system's text>" (and the function's name when the module lacks it).
MediaError missing_media_foundation(const char* module, const char* function, DWORD error) {
    std::string text = module;
    if (function) text = text + ", " + function;
    return {HRESULT_FROM_WIN32(error), text + ": " + os_error_text(error)};
}

std::expected<MediaFoundationApi, MediaError> load_media_foundation() {
    MediaFoundationApi api;
    std::optional<MediaError> missing;  // the first module or function not found
    HMODULE module = nullptr;
    const char* module_name = nullptr;
    auto load = [&](const char* name) {
        if (missing) return;
        module_name = name;
        // From the system folder only: a DLL of that name beside the program is never taken.
        module = LoadLibraryExW(std::wstring(name, name + std::strlen(name)).c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) missing = missing_media_foundation(name, nullptr, GetLastError());
    };
    auto find = [&](const char* function, auto& slot) {
        if (missing) return;
        const FARPROC address = GetProcAddress(module, function);
        if (!address) {
            missing = missing_media_foundation(module_name, function, GetLastError());
            return;
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(reinterpret_cast<void*>(address));
    };
    load("mfplat.dll");
    find("MFStartup", api.startup);
    find("MFShutdown", api.shutdown);
    find("MFCreateMediaType", api.create_media_type);
    find("MFCreateMemoryBuffer", api.create_memory_buffer);
    find("MFCreateSample", api.create_sample);
    load("mfreadwrite.dll");
    find("MFCreateSinkWriterFromURL", api.create_sink_writer_from_url);
    if (missing) return std::unexpected(std::move(*missing));
    return api;
}

// Loaded once, by the first thread that needs it; a machine without it stays without it.
const std::expected<MediaFoundationApi, MediaError>& media_foundation() {
    static const std::expected<MediaFoundationApi, MediaError> api = load_media_foundation();
    return api;
}

}  // namespace

MediaError media_error(HRESULT code) { return {code, hresult_text(uint32_t(code))}; }

MediaFoundationGuard& MediaFoundationGuard::operator=(MediaFoundationGuard&& other) noexcept {
    if (this != &other) {
        stop_media_foundation(*this);
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

std::expected<MediaFoundationGuard, MediaError> start_media_foundation() {
    const auto& api = media_foundation();
    if (!api) return std::unexpected(api.error());
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(com)) return fail(com);
    const HRESULT started = api->startup(kMediaFoundationVersion, kStartupFull);
    if (FAILED(started)) {
        CoUninitialize();  // the thread is left as it was
        return fail(started);
    }
    MediaFoundationGuard guard;
    guard.active_ = true;
    return guard;
}

void stop_media_foundation(MediaFoundationGuard& guard) {
    if (!std::exchange(guard.active_, false)) return;
    media_foundation()->shutdown();  // loaded: the guard was started
    CoUninitialize();
}

std::expected<UniqueCom<IMFMediaType>, MediaError> make_video_media_type(const GUID& subtype, int32_t width,
                                                                        int32_t height) {
    const auto& api = media_foundation();
    if (!api) return std::unexpected(api.error());
    UniqueCom<IMFMediaType> type;
    HRESULT hr = api->create_media_type(type.put());
    if (FAILED(hr)) return fail(hr);
    // The order is part of the interface: a checking sink sees the attributes as set here.
    if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, subtype);
    if (SUCCEEDED(hr)) hr = type->SetUINT64(MF_MT_FRAME_SIZE, pack_video_pair(uint32_t(width), uint32_t(height)));
    if (SUCCEEDED(hr)) hr = type->SetUINT64(MF_MT_FRAME_RATE, pack_video_pair(kVideoFrameRate, 1));
    if (SUCCEEDED(hr)) hr = type->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, pack_video_pair(1, 1));
    if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    if (FAILED(hr)) return fail(hr);
    return type;
}

std::expected<Mp4Writer, MediaError> create_mp4_writer(const std::filesystem::path& path, int32_t width,
                                                       int32_t height) {
    const auto& api = media_foundation();
    if (!api) return std::unexpected(api.error());
    Mp4Writer writer;
    writer.width = width;
    writer.height = height;
    const std::wstring url = path.wstring();
    HRESULT hr = api->create_sink_writer_from_url(url.c_str(), nullptr, nullptr, writer.sink_writer.put());
    if (FAILED(hr)) return fail(hr);
    if (!writer.sink_writer) return fail(E_POINTER);

    auto output = make_video_media_type(MFVideoFormat_H264, width, height);
    if (!output) return std::unexpected(std::move(output.error()));
    hr = (*output)->SetUINT32(MF_MT_AVG_BITRATE, video_bitrate(width, height));
    if (SUCCEEDED(hr)) hr = writer.sink_writer->AddStream(output->get(), &writer.stream_index);
    if (FAILED(hr)) return fail(hr);

    auto input = make_video_media_type(MFVideoFormat_RGB32, width, height);
    if (!input) return std::unexpected(std::move(input.error()));
    hr = (*input)->SetUINT32(MF_MT_DEFAULT_STRIDE, UINT32(video_stride(width)));
    if (SUCCEEDED(hr)) hr = writer.sink_writer->SetInputMediaType(writer.stream_index, input->get(), nullptr);
    if (SUCCEEDED(hr)) hr = writer.sink_writer->BeginWriting();
    if (FAILED(hr)) return fail(hr);
    return writer;
}

std::expected<void, MediaError> write_video_frame(Mp4Writer& writer, std::span<const uint8_t> pixels,
                                                  int64_t sample_time) {
    // A frame of another size would make the encoder read past the buffer.
    const uint64_t expected = uint64_t(uint32_t(writer.width)) * uint32_t(writer.height) * kVideoBytesPerPixel;
    if (!writer.sink_writer || pixels.size() != expected || expected > MAXDWORD) return fail(E_INVALIDARG);
    const DWORD length = DWORD(pixels.size());
    const MediaFoundationApi& api = *media_foundation();  // loaded: the writer was made with it

    UniqueCom<IMFMediaBuffer> buffer;
    HRESULT hr = api.create_memory_buffer(length, buffer.put());
    if (FAILED(hr)) return fail(hr);
    BYTE* data = nullptr;
    hr = buffer->Lock(&data, nullptr, nullptr);
    if (FAILED(hr)) return fail(hr);
    std::memcpy(data, pixels.data(), length);
    hr = buffer->Unlock();
    if (SUCCEEDED(hr)) hr = buffer->SetCurrentLength(length);
    if (FAILED(hr)) return fail(hr);

    UniqueCom<IMFSample> sample;
    hr = api.create_sample(sample.put());
    if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.get());
    if (SUCCEEDED(hr)) hr = sample->SetSampleTime(sample_time);
    // One frame's length whatever the real spacing: only the times carry the pace.
    if (SUCCEEDED(hr)) hr = sample->SetSampleDuration(kVideoSampleDuration);
    if (SUCCEEDED(hr)) hr = writer.sink_writer->WriteSample(writer.stream_index, sample.get());
    if (FAILED(hr)) return fail(hr);
    return {};
}

std::expected<void, MediaError> finish_mp4_writer(Mp4Writer writer) {
    if (!writer.sink_writer) return fail(E_POINTER);
    const HRESULT hr = writer.sink_writer->Finalize();
    writer.sink_writer.reset();
    if (FAILED(hr)) return fail(hr);
    return {};
}

std::expected<void, std::string> write_test_video(const std::filesystem::path& path) {
    auto guard = start_media_foundation();
    if (!guard) return std::unexpected(std::move(guard.error().text));
    auto writer = create_mp4_writer(path, kTestVideoWidth, kTestVideoHeight);
    if (!writer) return std::unexpected(std::move(writer.error().text));
    const std::vector<uint8_t> frame(size_t(kTestVideoWidth) * kTestVideoHeight * kVideoBytesPerPixel,
                                     kTestVideoGrey);
    for (int i = 0; i < kTestVideoFrames; ++i) {
        auto written = write_video_frame(*writer, frame, test_video_sample_time(i));
        if (!written) return std::unexpected(std::move(written.error().text));
    }
    auto finished = finish_mp4_writer(std::move(*writer));
    if (!finished) return std::unexpected(std::move(finished.error().text));
    return {};
}

}  // namespace zelmot
