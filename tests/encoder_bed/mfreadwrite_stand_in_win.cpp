// The test bed's stand-in for the system's mfreadwrite.dll (Wine has no H.264 encoder and
// no MP4 sink). Its sink writer accepts exactly the calls the program makes to write an
// H.264 MP4 from 32-bit RGB frames and refuses anything else with a clear HRESULT (and a line
// on standard error saying what was wrong), so a wrong call sequence fails the tests. The
// frames go to the test bed's encoder service, which writes the MP4 with ffmpeg at the path
// the program asked for, keeping the sample times. Test code, never shipped or installed
// with the program; written without any of the program's code so that its faults show.
#include "encoder_bed/encoder_link_win.h"

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace zelmot::encoder_bed {

namespace {

// [SECTION] What the program's writer must set.
constexpr uint32_t kFrameRateNumerator = 30;
constexpr uint32_t kFrameRateDenominator = 1;
constexpr LONGLONG kUnitsPerSecond = 10'000'000;  // sample times are in 100 ns units
// Whole-number division gives 10,000,000 x 1 / 30 = 333,333. WriteSample compares with it exactly,
// so a duration of 333,334 is refused.
constexpr LONGLONG kSampleDuration = kUnitsPerSecond * kFrameRateDenominator / kFrameRateNumerator;
constexpr uint32_t kProgressive = 2;  // MFVideoInterlace_Progressive
constexpr uint32_t kBitsPerPixelSecond = 5;
constexpr uint32_t kMinBitrate = 750'000;
constexpr uint32_t kMaxBitrate = 30'000'000;

// The layout of Media Foundation's paired attributes, with the first number in the upper half: 30
// frames per 1 second becomes 0x0000001E00000001.
uint64_t pack(uint32_t high, uint32_t low) { return (uint64_t{high} << 32) | low; }

// 1920 x 1080 gives 10,368,000 and is kept; 3840 x 2160 gives 41,472,000 and comes down to
// 30,000,000. The product wraps before the bounds apply: 65,536 x 65,536 wraps to 0 and ends at
// 750,000. A 64-bit product would give another answer for such sizes.
uint32_t bitrate_for(uint32_t width, uint32_t height) {
    uint32_t rate = width * height * kBitsPerPixelSecond;  // an unsigned 32-bit product, as specified
    return rate < kMinBitrate ? kMinBitrate : rate > kMaxBitrate ? kMaxBitrate : rate;
}

void report(const std::string& line) {
    std::string text = "mfreadwrite stand-in: " + line + "\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    // GetStdHandle gives null when the process has no standard error and INVALID_HANDLE_VALUE when
    // it fails. The line is then dropped, and the HRESULT the caller gets stays the same.
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

// Hands the code back so that a check can report and return in one statement. It does not touch
// the writer's stage: after a refusal the same call can be made again with correct arguments,
// unlike after fail().
HRESULT refuse(HRESULT code, const std::string& why) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    report(why + " (" + hex + ")");
    return code;
}

struct Named {
    const GUID* guid;
    const char* name;
};

// Used for messages only. Formats that no check accepts, such as NV12 and ARGB32, are listed so
// that a refusal can name them.
const Named kNames[] = {
    {&MF_MT_MAJOR_TYPE, "MF_MT_MAJOR_TYPE"},
    {&MF_MT_SUBTYPE, "MF_MT_SUBTYPE"},
    {&MF_MT_FRAME_SIZE, "MF_MT_FRAME_SIZE"},
    {&MF_MT_FRAME_RATE, "MF_MT_FRAME_RATE"},
    {&MF_MT_PIXEL_ASPECT_RATIO, "MF_MT_PIXEL_ASPECT_RATIO"},
    {&MF_MT_INTERLACE_MODE, "MF_MT_INTERLACE_MODE"},
    {&MF_MT_AVG_BITRATE, "MF_MT_AVG_BITRATE"},
    {&MF_MT_DEFAULT_STRIDE, "MF_MT_DEFAULT_STRIDE"},
    {&MFMediaType_Video, "MFMediaType_Video"},
    {&MFVideoFormat_H264, "MFVideoFormat_H264"},
    {&MFVideoFormat_RGB32, "MFVideoFormat_RGB32"},
    {&MFVideoFormat_ARGB32, "MFVideoFormat_ARGB32"},
    {&MFVideoFormat_NV12, "MFVideoFormat_NV12"},
};

std::string name_of(const GUID& guid) {
    for (const Named& n : kNames) {
        if (IsEqualGUID(*n.guid, guid)) return n.name;
    }
    // The braced form takes 38 characters and the end mark, which fits.
    char text[64];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// One attribute as the program must set it: its key, its kind, and its value (for the frame
// size, any positive even width and height).
struct Expected {
    const GUID* key;
    VARTYPE kind;
    // Set for VT_CLSID only and null for the number kinds, whose value is in `number`.
    const GUID* guid_value;
    uint64_t number;
};

enum class Role { output, input };

// `vt` tells which member of the union is valid, so each case reads only its own. A kind not
// handled here is shown by its type number.
std::string describe(const GUID& key, const PROPVARIANT& value) {
    switch (value.vt) {
    case VT_CLSID: return value.puuid ? name_of(*value.puuid) : "a null GUID";
    case VT_UI4:  // the stride is a signed number kept in an unsigned attribute
        // A stride of 4,294,967,040 is shown as -256, which makes bottom-up rows easy to recognise
        // in the message.
        return IsEqualGUID(key, MF_MT_DEFAULT_STRIDE) ? std::to_string(static_cast<int32_t>(value.ulVal))
                                                      : std::to_string(value.ulVal);
    case VT_UI8:
        // Shows the two halves apart, so a wrong frame rate reads as 25:1 and not as one huge
        // number.
        return std::to_string(value.uhVal.QuadPart >> 32) + ":" + std::to_string(value.uhVal.QuadPart & 0xFFFFFFFFu);
    default: return "a value of type " + std::to_string(value.vt);
    }
}

// Frees what a getter put into the value, such as the GUID that comes with VT_CLSID, on each way
// out of the check. Copying is barred because two copies would free the same memory.
class PropVariant {
public:
    PropVariant() { PropVariantInit(&value); }
    ~PropVariant() { PropVariantClear(&value); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;
    PROPVARIANT value;
};

// Checks a media type attribute by attribute, in the order the program sets them. For the
// output type the frame size is taken from it; the input type must repeat it.
HRESULT check_media_type(IMFMediaType* type, Role role, uint32_t& width, uint32_t& height, const char* call) {
    const std::string where = std::string(call) + ": ";
    UINT32 count = 0;
    if (FAILED(type->GetCount(&count))) return refuse(MF_E_INVALIDMEDIATYPE, where + "unreadable media type");
    // For the input type this is the size that AddStream stored, so an input of 64 x 50 after an
    // output of 64 x 48 fails at the frame size.
    uint64_t size = pack(width, height);
    if (role == Role::output) {
        PropVariant found;
        // The output type sets the size itself, so that entry will match its own value and the
        // bitrate is worked out from it. If the attribute is missing or of another kind, the size
        // stays as it was and the loop below reports the difference.
        if (SUCCEEDED(type->GetItem(MF_MT_FRAME_SIZE, &found.value)) && found.value.vt == VT_UI8) {
            size = found.value.uhVal.QuadPart;
        }
    }
    const uint32_t w = static_cast<uint32_t>(size >> 32);
    const uint32_t h = static_cast<uint32_t>(size);
    // The position in this list is part of the check. The list is built anew for each call because
    // the size, bitrate and stride depend on the type being checked.
    const std::vector<Expected> expected = {
        {&MF_MT_MAJOR_TYPE, VT_CLSID, &MFMediaType_Video, 0},
        {&MF_MT_SUBTYPE, VT_CLSID, role == Role::output ? &MFVideoFormat_H264 : &MFVideoFormat_RGB32, 0},
        {&MF_MT_FRAME_SIZE, VT_UI8, nullptr, size},
        {&MF_MT_FRAME_RATE, VT_UI8, nullptr, pack(kFrameRateNumerator, kFrameRateDenominator)},
        {&MF_MT_PIXEL_ASPECT_RATIO, VT_UI8, nullptr, pack(1, 1)},
        {&MF_MT_INTERLACE_MODE, VT_UI4, nullptr, kProgressive},
        role == Role::output ? Expected{&MF_MT_AVG_BITRATE, VT_UI4, nullptr, bitrate_for(w, h)}
                             : Expected{&MF_MT_DEFAULT_STRIDE, VT_UI4, nullptr, uint64_t{w} * 4},
    };
    // Runs to the end of the longer list, so a missing attribute and an extra one are both found.
    // The test on `count` has to come before GetItemByIndex, and the one on expected.size() before
    // expected[i]. With the interlace mode left out, index 5 holds the bitrate and is reported as
    // the wrong key.
    for (UINT32 i = 0; i < count || i < expected.size(); ++i) {
        if (i >= count) {
            return refuse(MF_E_INVALIDMEDIATYPE, where + "attribute " + std::to_string(i) + " missing, expected " +
                                                     name_of(*expected[i].key));
        }
        GUID key;
        // Declared inside the loop so that each value is freed before the next is fetched.
        PropVariant value;
        if (FAILED(type->GetItemByIndex(i, &key, &value.value))) {
            return refuse(MF_E_INVALIDMEDIATYPE, where + "attribute " + std::to_string(i) + " unreadable");
        }
        if (i >= expected.size()) {
            return refuse(MF_E_INVALIDMEDIATYPE, where + "attribute " + std::to_string(i) + " is " + name_of(key) +
                                                     ", which the program does not set");
        }
        const Expected& want = expected[i];
        if (!IsEqualGUID(key, *want.key)) {
            return refuse(MF_E_INVALIDMEDIATYPE, where + "attribute " + std::to_string(i) + " is " + name_of(key) +
                                                     ", expected " + name_of(*want.key));
        }
        // The kind is compared first because the members of the union may only be read when it
        // matches.
        bool same = value.value.vt == want.kind;
        if (same && want.kind == VT_CLSID) same = value.value.puuid && IsEqualGUID(*value.value.puuid, *want.guid_value);
        if (same && want.kind == VT_UI8) same = value.value.uhVal.QuadPart == want.number;
        if (same && want.kind == VT_UI4) same = value.value.ulVal == want.number;
        if (!same) {
            // A plain PROPVARIANT, not the wrapper above: its GUID pointer refers to a constant
            // that was not allocated, and PropVariantClear would try to free it.
            PROPVARIANT shown;
            PropVariantInit(&shown);
            shown.vt = want.kind;
            if (want.kind == VT_CLSID) shown.puuid = const_cast<GUID*>(want.guid_value);
            if (want.kind == VT_UI8) shown.uhVal.QuadPart = want.number;
            if (want.kind == VT_UI4) shown.ulVal = static_cast<ULONG>(want.number);
            return refuse(MF_E_INVALIDMEDIATYPE, where + name_of(key) + " is " + describe(key, value.value) +
                                                     ", expected " + describe(key, shown));
        }
    }
    // The loop compared the output's frame size with itself, so its range is checked here. A 63 x
    // 48 type whose bitrate is right gets this far and is refused.
    if (role == Role::output) {
        // The encoder takes whole 2 x 2 chroma blocks, so the program makes the size even.
        if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0) {
            return refuse(MF_E_INVALIDMEDIATYPE, where + "frame size " + std::to_string(w) + " x " +
                                                     std::to_string(h) + " is not a positive even size");
        }
        // Stored only once the whole type has passed, so a refused AddStream leaves the writer's
        // size as it was.
        width = w;
        height = h;
    }
    return S_OK;
}

// [SECTION] The sink writer.
class SinkWriter final : public IMFSinkWriter {
public:
    // Takes over the open link and keeps it for its whole life. The new object already counts one
    // reference, which belongs to whoever asked for the writer.
    SinkWriter(EncoderLink link, std::string unix_path) : link_(std::move(link)), unix_path_(std::move(unix_path)) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMFSinkWriter)) {
            *object = static_cast<IMFSinkWriter*>(this);
            // The pointer handed out counts as a reference of its own, which the caller must
            // release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after `delete this`. Only the
        // count is atomic; the stage and the other fields are plain, so calls on one writer must
        // not overlap.
        ULONG left = --refs_;
        if (left == 0) {
            if (stage_ == Stage::writing) report("released without Finalize: the file is left unfinished");
            delete this;  // closing the link makes the service abandon an unfinished file
        }
        return left;
    }

    // IMFSinkWriter: the calls the program makes.
    HRESULT STDMETHODCALLTYPE AddStream(IMFMediaType* type, DWORD* index) override {
        // Once the encoder or the link has failed, the calls of the sequence return that first
        // error again, without a new line on standard error.
        if (stage_ == Stage::broken) return broken_;
        if (stage_ != Stage::created) return refuse(MF_E_INVALIDREQUEST, "AddStream: one stream only, added first");
        if (type == nullptr || index == nullptr) return refuse(E_POINTER, "AddStream: null argument");
        // The stage moves on only after the type has passed, so a refused type can be followed by
        // a correct one.
        if (HRESULT hr = check_media_type(type, Role::output, width_, height_, "AddStream"); FAILED(hr)) return hr;
        // The same value the check has just compared with the type's attribute; it goes to the
        // service in BeginWriting.
        bitrate_ = bitrate_for(width_, height_);
        *index = 0;
        stage_ = Stage::stream_added;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetInputMediaType(DWORD index, IMFMediaType* type, IMFAttributes* parameters) override {
        if (stage_ == Stage::broken) return broken_;
        // Before AddStream even stream 0 does not exist, so this is a wrong stream number and not
        // a wrong order.
        if (stage_ == Stage::created || index != 0) {
            return refuse(MF_E_INVALIDSTREAMNUMBER, "SetInputMediaType: no stream " + std::to_string(index));
        }
        if (stage_ != Stage::stream_added) {
            return refuse(MF_E_INVALIDREQUEST, "SetInputMediaType: once, before BeginWriting");
        }
        if (type == nullptr) return refuse(E_POINTER, "SetInputMediaType: null media type");
        if (parameters != nullptr) return refuse(E_INVALIDARG, "SetInputMediaType: the program passes no encoding parameters");
        // Width and height are passed by reference, but for the input role they are only compared,
        // not changed.
        if (HRESULT hr = check_media_type(type, Role::input, width_, height_, "SetInputMediaType"); FAILED(hr)) return hr;
        stage_ = Stage::input_set;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE BeginWriting() override {
        if (stage_ == Stage::broken) return broken_;
        if (stage_ != Stage::input_set) {
            return refuse(MF_E_INVALIDREQUEST, "BeginWriting: once, after AddStream and SetInputMediaType");
        }
        // The service gets 'O' with the path, then five 32-bit numbers, and only then answers.
        // Each step runs only if the last one worked. Waiting for the answer here makes a file
        // that the service cannot open fail in BeginWriting and not at some later frame.
        auto opened = link_.send_path_request('O', unix_path_);
        const uint32_t fields[] = {width_, height_, bitrate_, kFrameRateNumerator, kFrameRateDenominator};
        if (opened) opened = link_.send(fields, sizeof fields);
        if (opened) opened = link_.receive_status();
        // Part of the request may already be sent, so the link cannot be used for another try and
        // the writer counts as broken.
        if (!opened) return fail(opened.error());
        stage_ = Stage::writing;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE WriteSample(DWORD index, IMFSample* sample) override {
        if (stage_ == Stage::broken) return broken_;
        // The stream number is judged before the stage, so a wrong index gives
        // MF_E_INVALIDSTREAMNUMBER even before BeginWriting.
        if (stage_ == Stage::created || index != 0) {
            return refuse(MF_E_INVALIDSTREAMNUMBER, "WriteSample: no stream " + std::to_string(index));
        }
        if (stage_ != Stage::writing) return refuse(MF_E_INVALIDREQUEST, "WriteSample: after BeginWriting, before Finalize");
        if (sample == nullptr) return refuse(E_POINTER, "WriteSample: null sample");
        LONGLONG time = 0;
        LONGLONG duration = 0;
        if (FAILED(sample->GetSampleTime(&time))) return refuse(MF_E_NO_SAMPLE_TIMESTAMP, "WriteSample: no sample time");
        // Times must rise strictly, so a repeated time is refused too. The first frame may start
        // at any time from 0 on, such as 1,234; `last_time_` means nothing until a frame has been
        // sent.
        if (time < 0 || (frames_ > 0 && time <= last_time_)) {
            return refuse(MF_E_INVALID_TIMESTAMP, "WriteSample: sample time " + std::to_string(time) +
                                                      (frames_ > 0 ? " after " + std::to_string(last_time_) : ""));
        }
        if (FAILED(sample->GetSampleDuration(&duration))) {
            return refuse(MF_E_NO_SAMPLE_DURATION, "WriteSample: no sample duration");
        }
        // The duration is fixed even when frames lie further apart; the real spacing is carried by
        // the sample times alone.
        if (duration != kSampleDuration) {
            return refuse(MF_E_INVALID_STREAM_DATA, "WriteSample: duration " + std::to_string(duration) +
                                                        ", expected " + std::to_string(kSampleDuration));
        }
        DWORD buffers = 0;
        if (FAILED(sample->GetBufferCount(&buffers)) || buffers != 1) {
            return refuse(MF_E_INVALID_STREAM_DATA, "WriteSample: " + std::to_string(buffers) + " buffers, expected 1");
        }
        // GetBufferByIndex adds a reference, so each way out from here on has to release the
        // buffer, and unlock it once it is locked.
        IMFMediaBuffer* buffer = nullptr;
        if (FAILED(sample->GetBufferByIndex(0, &buffer)) || buffer == nullptr) {
            return refuse(MF_E_INVALID_STREAM_DATA, "WriteSample: unreadable buffer");
        }
        // Four bytes a pixel with no padding between rows: 64 x 48 makes 12,288 bytes.
        const DWORD expected = width_ * height_ * 4;
        BYTE* data = nullptr;
        DWORD length = 0;
        // The third argument receives the buffer's current length, not its capacity, so a buffer
        // whose length was not set counts as too small.
        HRESULT hr = buffer->Lock(&data, nullptr, &length);
        if (FAILED(hr)) {
            buffer->Release();
            return refuse(hr, "WriteSample: buffer does not lock");
        }
        if (length != expected) {
            buffer->Unlock();
            buffer->Release();
            return refuse(length < expected ? MF_E_BUFFERTOOSMALL : MF_E_INVALID_STREAM_DATA,
                          "WriteSample: buffer of " + std::to_string(length) + " bytes, expected " +
                              std::to_string(expected));
        }
        std::expected<void, LinkError> sent = {};
        // Frames are sent without waiting for an answer, so anything waiting here came unasked.
        // Reading it first brings up the service's own error, where sending on would probably end
        // in a mere broken link.
        if (link_.has_unread()) sent = link_.receive_status();  // the encoder failed meanwhile
        if (sent) {
            const char kind = 'F';
            // A frame is the byte 'F', two 64-bit times, a 32-bit length and the pixels. For 64 x
            // 48 that is 1 + 16 + 4 + 12,288 = 12,309 bytes. The order must match what the service
            // reads.
            const int64_t times[] = {time, duration};
            sent = link_.send(&kind, 1);
            if (sent) sent = link_.send(times, sizeof times);
            if (sent) sent = link_.send_u32(length);
            if (sent) sent = link_.send(data, length);
        }
        // `data` points into the buffer, so it stays locked until the last byte is sent. Unlocking
        // before the result is looked at frees the buffer on failure too.
        buffer->Unlock();
        buffer->Release();
        if (!sent) return fail(sent.error());
        // Updated only after the whole frame was sent, so a refused sample does not count and the
        // next one is compared with the last frame that went out.
        last_time_ = time;
        ++frames_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Finalize() override {
        if (stage_ == Stage::broken) return broken_;
        if (stage_ != Stage::writing) return refuse(MF_E_INVALIDREQUEST, "Finalize: once, after BeginWriting");
        // The stage stays at writing, so a sample can still be added and Finalize called again.
        if (frames_ == 0) return refuse(MF_E_INVALIDREQUEST, "Finalize: no sample was written");
        const char kind = 'E';
        auto finished = link_.send(&kind, 1);
        // Waits for the service to answer, so S_OK means that it reported the file as finished.
        if (finished) finished = link_.receive_status();
        if (!finished) return fail(finished.error());
        // From here on further writing calls are refused, and the last Release no longer reports
        // an unfinished file.
        stage_ = Stage::finished;
        return S_OK;
    }

    // IMFSinkWriter: calls the program never makes.
    HRESULT STDMETHODCALLTYPE SendStreamTick(DWORD, LONGLONG) override { return unused("SendStreamTick"); }
    HRESULT STDMETHODCALLTYPE PlaceMarker(DWORD, void*) override { return unused("PlaceMarker"); }
    HRESULT STDMETHODCALLTYPE NotifyEndOfSegment(DWORD) override { return unused("NotifyEndOfSegment"); }
    HRESULT STDMETHODCALLTYPE Flush(DWORD) override { return unused("Flush"); }
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, void** object) override {
        // The out pointer is cleared so that a caller who ignores the result does not use an old
        // value.
        if (object) *object = nullptr;
        return unused("GetServiceForStream");
    }
    HRESULT STDMETHODCALLTYPE GetStatistics(DWORD, MF_SINK_WRITER_STATISTICS*) override {
        return unused("GetStatistics");
    }

private:
    // The calls move through the first five in this order. `broken` can be reached from
    // BeginWriting, WriteSample and Finalize, and nothing leads out of it.
    enum class Stage { created, stream_added, input_set, writing, finished, broken };

    // Leaves the stage alone, so the writer can still finish its file after such a call.
    static HRESULT unused(const char* call) {
        return refuse(E_NOTIMPL, std::string(call) + ": not a call the program makes");
    }

    // A failure of the encoder or of its link: this writer is done.
    HRESULT fail(const LinkError& error) {
        stage_ = Stage::broken;
        // Kept so that later calls return the cause and not a follow-up error.
        broken_ = error.code;
        return refuse(error.code, error.text);
    }

    std::atomic<ULONG> refs_{1};
    EncoderLink link_;
    std::string unix_path_;
    Stage stage_ = Stage::created;
    // Meaningful only while the stage is broken.
    HRESULT broken_ = S_OK;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t bitrate_ = 0;
    uint64_t frames_ = 0;
    LONGLONG last_time_ = 0;
};

bool ends_with_mp4(const std::wstring& path) {
    // Without this test a shorter path would make size() - 4 wrap round, and substr would throw.
    if (path.size() < 4) return false;
    std::wstring tail = path.substr(path.size() - 4);
    // Lower-casing the copied ending lets "CALLS.MP4" through; the path itself keeps its case.
    for (wchar_t& c : tail) c = static_cast<wchar_t>(towlower(c));
    return tail == L".mp4";
}

}  // namespace

}  // namespace zelmot::encoder_bed

// Exported by name through mfreadwrite.def.
extern "C" HRESULT WINAPI MFCreateSinkWriterFromURL(const WCHAR* url, IMFByteStream* byte_stream,
                                                   IMFAttributes* attributes, IMFSinkWriter** writer) {
    using namespace zelmot::encoder_bed;
    // Checked first because the next line writes through the pointer. From then on a failed call
    // leaves the caller with a null writer.
    if (writer == nullptr) return refuse(E_POINTER, "MFCreateSinkWriterFromURL: no place for the writer");
    *writer = nullptr;
    if (url == nullptr) return refuse(E_POINTER, "MFCreateSinkWriterFromURL: no URL");
    if (byte_stream != nullptr || attributes != nullptr) {
        return refuse(E_INVALIDARG, "MFCreateSinkWriterFromURL: the program passes no byte stream and no attributes");
    }
    const std::wstring path(url);
    // Comes before the link and the file, so a name with another ending neither connects to the
    // service nor leaves a file behind.
    if (!ends_with_mp4(path)) {
        return refuse(MF_E_UNSUPPORTED_BYTESTREAM_TYPE, "MFCreateSinkWriterFromURL: only .mp4 files are written");
    }
    // The link is opened before the file is created, so when the service cannot be reached an
    // existing file at this path is not emptied.
    auto link = EncoderLink::open();
    if (!link) return refuse(link.error().code, link.error().text);
    // The file exists from here on, as with the system's writer; the service fills it.
    HANDLE file = CreateFileW(url, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return refuse(HRESULT_FROM_WIN32(GetLastError()), "MFCreateSinkWriterFromURL: the file cannot be made");
    }
    // The handle is not kept, as the writer sends its frames over the link and writes nothing to
    // the file itself.
    CloseHandle(file);
    auto unix_path = unix_path_of(url);
    if (!unix_path) return refuse(unix_path.error().code, unix_path.error().text);
    *writer = new (std::nothrow) SinkWriter(std::move(*link), std::move(*unix_path));
    // The nothrow form yields null when memory runs out, which becomes E_OUTOFMEMORY here. On
    // success the caller holds the writer's one reference and must release it.
    return *writer ? S_OK : refuse(E_OUTOFMEMORY, "MFCreateSinkWriterFromURL: out of memory");
}
