// The test bed's stand-in sink writer, driven through the prefix's mfreadwrite.dll with the
// calls the program's MP4 writer makes: the files it leaves are H.264 MP4s with the frames
// at their sample times, and each wrong call fails with its own HRESULT.
#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "base/unique_handles_win.h"
#include "support/mp4_probe_win.h"

namespace zelmot::encoder_bed {
namespace {

namespace fs = std::filesystem;

// 10,000,000 / 30 rounded down, so three frames add up to 999,999 and not a full 1,000,000.
constexpr LONGLONG kFrame = 333'333;  // one frame at 30 per second, in 100 ns units

// Media Foundation keeps a size or a ratio in one 64-bit attribute: width or numerator in the
// upper half, height or denominator in the lower. The high part is widened before the shift, since
// shifting a 32-bit value by 32 is undefined. pack(30, 1) gives 30 * 2^32 + 1, which reads back as
// 30/1.
uint64_t pack(uint32_t high, uint32_t low) { return (uint64_t{high} << 32) | low; }

// Brings COM and Media Foundation up around a test and gives it a folder of its own. Tests keep
// their writers in local variables, so these are released before TearDown shuts the platform down;
// a writer kept as a member of the fixture would outlive MFShutdown.
class MediaFoundation : public ::testing::Test {
protected:
    void SetUp() override {
        // SUCCEEDED is used here because CoInitializeEx answers S_FALSE when the thread already
        // has COM initialised. That counts as success and needs its own CoUninitialize just the
        // same.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(MFStartup(MF_VERSION, MFSTARTUP_FULL), S_OK);
    }
    // Undoes SetUp in reverse order: Media Foundation stops while COM is still initialised.
    void TearDown() override {
        MFShutdown();
        CoUninitialize();
    }
    test::TempDir folder_{"zelmot-stand-in"};
};

// [SECTION] Media types and frames as the program makes them.
struct Attribute {
    GUID key;
    VARTYPE kind;  // VT_CLSID, VT_UI4 or VT_UI8
    // Read for VT_CLSID only; the numeric kinds carry GUID_NULL here.
    GUID guid;
    // Read for VT_UI4, cut to 32 bits, and for VT_UI8; GUID attributes carry 0.
    uint64_t number;
};

// Five bits a second for each pixel of the frame, held between 750,000 and 30,000,000. 1920 x 1080
// gives 10,368,000 and passes unchanged. The sizes in these tests all end at the lower bound: even
// 320 x 240 gives only 384,000, which becomes 750,000.
uint32_t program_bitrate(uint32_t width, uint32_t height) {
    uint32_t rate = width * height * 5;
    return rate < 750'000 ? 750'000 : rate > 30'000'000 ? 30'000'000 : rate;
}

// Builds the output type (H.264 with a bitrate) or the input type (RGB32 with a stride) as a plain
// list, so that a test can alter it before make_type turns it into a COM object. The positions
// matter: the wrong-call cases swap entries 2 and 3, the frame size and frame rate, and erase
// entry 5, the interlace mode. A new attribute belongs at the end, or those cases must change too.
std::vector<Attribute> program_type(bool output, uint32_t width, uint32_t height) {
    std::vector<Attribute> type = {
        {MF_MT_MAJOR_TYPE, VT_CLSID, MFMediaType_Video, 0},
        {MF_MT_SUBTYPE, VT_CLSID, output ? MFVideoFormat_H264 : MFVideoFormat_RGB32, 0},
        {MF_MT_FRAME_SIZE, VT_UI8, GUID_NULL, pack(width, height)},
        {MF_MT_FRAME_RATE, VT_UI8, GUID_NULL, pack(30, 1)},
        {MF_MT_PIXEL_ASPECT_RATIO, VT_UI8, GUID_NULL, pack(1, 1)},
        {MF_MT_INTERLACE_MODE, VT_UI4, GUID_NULL, 2},
    };
    if (output) {
        type.push_back({MF_MT_AVG_BITRATE, VT_UI4, GUID_NULL, program_bitrate(width, height)});
    } else {
        // Four bytes a pixel, so 64 pixels give 256. The positive sign says that the top row comes
        // first in memory, which is how quadrant_frame lays its pixels out.
        type.push_back({MF_MT_DEFAULT_STRIDE, VT_UI4, GUID_NULL, width * 4});
    }
    return type;
}

// Sets the attributes in list order, so that a swapped list reaches Media Foundation as swapped
// calls. A failed setter is recorded as a test failure, and the type is returned without that
// attribute.
UniqueCom<IMFMediaType> make_type(const std::vector<Attribute>& attributes) {
    UniqueCom<IMFMediaType> type;
    EXPECT_EQ(MFCreateMediaType(type.put()), S_OK);
    for (const Attribute& a : attributes) {
        HRESULT hr = a.kind == VT_CLSID ? type->SetGUID(a.key, a.guid)
                     : a.kind == VT_UI4 ? type->SetUINT32(a.key, static_cast<UINT32>(a.number))
                                        : type->SetUINT64(a.key, a.number);
        EXPECT_EQ(hr, S_OK);
    }
    return type;
}

// The reference points into the vector, so it must be used before anything is inserted or erased.
// A missing key records a failure and yields the first entry, because a reference has to refer to
// something.
Attribute& find(std::vector<Attribute>& type, const GUID& key) {
    for (Attribute& a : type) {
        if (IsEqualGUID(a.key, key)) return a;
    }
    ADD_FAILURE() << "no such attribute";
    return type.front();
}

struct Rgb {
    uint8_t r, g, b;
};
// One colour for each quadrant. Since the pattern turns by one place a frame, it repeats after
// four frames: frame 4 looks like frame 0.
constexpr std::array<Rgb, 4> kPalette = {{{230, 30, 30}, {30, 200, 60}, {40, 60, 220}, {240, 240, 240}}};

// Frame `index` of the quadrant pattern: its four quarters take the palette's colours,
// turned by one place a frame, so that order, orientation and channels all show.
Rgb quadrant_colour(int index, int quadrant) { return kPalette[(index + quadrant) % kPalette.size()]; }

std::vector<uint8_t> quadrant_frame(int index, uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Quadrants count from the top left: 0 and 1 in the upper half, 2 and 3 in the lower.
            // In frame 1, quadrant 0 takes palette entry 1, the green, and quadrant 3 wraps round
            // to entry 0, the red.
            Rgb c = quadrant_colour(index, (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0));
            uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
            p[0] = c.b;  // RGB32: blue, green, red, an ignored byte
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 0;
        }
    }
    return pixels;
}

// How a sample departs from a regular one. The defaults describe a frame with a time, a duration
// of kFrame and a buffer of exactly the pixels' size; the wrong-call cases change one field at a
// time.
struct SampleShape {
    bool with_time = true;
    bool with_duration = true;
    LONGLONG duration = kFrame;
    // Bytes added to the buffer's length, negative to shorten it.
    int length_change = 0;
};

// Wraps the pixels in a new buffer and sample and hands them to the writer. The result is the
// first failure among creating the buffer, locking it and creating the sample, or else whatever
// WriteSample answers, which is the code the tests compare.
HRESULT write_frame(IMFSinkWriter* writer, DWORD stream, const std::vector<uint8_t>& pixels, LONGLONG time,
                    const SampleShape& shape = {}) {
    // The sum is made in signed arithmetic so that a negative change works: a 64 x 48 frame has
    // 12,288 bytes, and a change of -4 gives 12,284.
    const DWORD length = static_cast<DWORD>(static_cast<int>(pixels.size()) + shape.length_change);
    UniqueCom<IMFMediaBuffer> buffer;
    if (HRESULT hr = MFCreateMemoryBuffer(length, buffer.put()); FAILED(hr)) return hr;
    BYTE* data = nullptr;
    if (HRESULT hr = buffer->Lock(&data, nullptr, nullptr); FAILED(hr)) return hr;
    // Copies the smaller of the two sizes, so a shortened buffer is not written past its end and a
    // lengthened one does not read past the pixels.
    std::memcpy(data, pixels.data(), std::min<size_t>(length, pixels.size()));
    buffer->Unlock();
    // A new memory buffer reports a current length of 0 whatever its capacity, so without this
    // call the sample would seem to hold no data.
    buffer->SetCurrentLength(length);
    UniqueCom<IMFSample> sample;
    if (HRESULT hr = MFCreateSample(sample.put()); FAILED(hr)) return hr;
    sample->AddBuffer(buffer.get());
    // Skipping the call leaves the time unset, which is not the same as a time of 0: a reader of
    // the sample then gets an error in place of a number.
    if (shape.with_time) sample->SetSampleTime(time);
    if (shape.with_duration) sample->SetSampleDuration(shape.duration);
    return writer->WriteSample(stream, sample.get());
}

// Writes a whole file the way the program does.
HRESULT write_file(const fs::path& file, uint32_t width, uint32_t height, const std::vector<LONGLONG>& times,
                   const std::function<std::vector<uint8_t>(int)>& frame) {
    UniqueCom<IMFSinkWriter> writer;
    DWORD stream = 0;
    // From here on, hr carries the first failure: the later steps run only while it is a success,
    // so the caller gets the code of the call that went wrong.
    HRESULT hr = MFCreateSinkWriterFromURL(file.c_str(), nullptr, nullptr, writer.put());
    if (SUCCEEDED(hr)) hr = writer->AddStream(make_type(program_type(true, width, height)).get(), &stream);
    // The temporary media type lives to the end of the statement, so the raw pointer from get()
    // stays valid throughout the call.
    if (SUCCEEDED(hr)) hr = writer->SetInputMediaType(stream, make_type(program_type(false, width, height)).get(), nullptr);
    if (SUCCEEDED(hr)) hr = writer->BeginWriting();
    for (size_t i = 0; SUCCEEDED(hr) && i < times.size(); ++i) {
        hr = write_frame(writer.get(), stream, frame(static_cast<int>(i)), times[i]);
    }
    // Without Finalize the file stays unfinished and cannot be probed, as the test of the
    // abandoned writer shows.
    if (SUCCEEDED(hr)) hr = writer->Finalize();
    return hr;
}

// [SECTION] Files written through the stand-in.
TEST_F(MediaFoundation, FramesArriveAtTheirSampleTimesWithTheirPixels) {
    struct Case {
        const char* what;
        uint32_t width, height;
        std::vector<LONGLONG> times;
        bool quadrants;  // else mid grey, as the self-test writes
    };
    std::vector<LONGLONG> self_test_times;
    // Multiplying before dividing keeps the rounding from adding up: frame 3 falls on exactly
    // 1,000,000, where three times kFrame would give 999,999. The last frame, 14, falls on
    // 4,666,666.
    for (LONGLONG i = 0; i < 15; ++i) self_test_times.push_back(i * 10'000'000 / 30);
    const Case cases[] = {
        {"the self-test's half second of grey", 320, 240, self_test_times, false},
        {"late frames keep their real times", 96, 64, {1'234, 333'333, 1'000'000, 1'100'000, 4'000'000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use this name, so the second also shows that an existing file is replaced.
        const fs::path file = folder_.path() / "frames.mp4";
        auto frame = [&](int i) {
            return c.quadrants ? quadrant_frame(i, c.width, c.height)
                               : std::vector<uint8_t>(size_t{c.width} * c.height * 4, 127);
        };
        ASSERT_EQ(write_file(file, c.width, c.height, c.times, frame), S_OK);

        auto facts = probe_mp4(file);
        ASSERT_TRUE(facts) << facts.error();
        EXPECT_NE(facts->format.find("mp4"), std::string::npos) << facts->format;
        EXPECT_EQ(facts->codec, "h264");
        EXPECT_EQ(facts->width, static_cast<int>(c.width));
        EXPECT_EQ(facts->height, static_cast<int>(c.height));
        // Compared exactly: an uneven time such as 1,234 has to come back unrounded, and the gap
        // before 4,000,000 must not be filled with extra frames.
        EXPECT_EQ(facts->times, c.times);

        // The last frame is the telling one: a lost or reordered frame would turn the colours.
        // With five times it is frame 4, whose first quadrant is the palette's red again.
        const int last = static_cast<int>(c.times.size()) - 1;
        auto decoded = decode_mp4_frame(file, last);
        ASSERT_TRUE(decoded) << decoded.error();
        ASSERT_EQ(decoded->width, static_cast<int>(c.width));
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            // Takes the middle of the quadrant, far from the edges where compression mixes
            // neighbouring colours. For 96 x 64 the points are x = 24 or 72 and y = 16 or 48.
            const int x = (quadrant % 2 == 0 ? 1 : 3) * decoded->width / 4;
            const int y = (quadrant < 2 ? 1 : 3) * decoded->height / 4;
            const uint8_t* p = &decoded->rgba[(size_t(y) * decoded->width + x) * 4];
            Rgb want = c.quadrants ? quadrant_colour(last, quadrant) : Rgb{127, 127, 127};
            // H.264 and the colour conversion are lossy, hence the margin. It cannot hide a
            // mixed-up quadrant, because any two palette colours differ by at least 140 in some
            // channel.
            EXPECT_NEAR(p[0], want.r, 24) << "quadrant " << quadrant;
            EXPECT_NEAR(p[1], want.g, 24) << "quadrant " << quadrant;
            EXPECT_NEAR(p[2], want.b, 24) << "quadrant " << quadrant;
        }
    }
}

TEST_F(MediaFoundation, AWriterReleasedWithoutFinalizeLeavesAnUnfinishedFile) {
    const fs::path file = folder_.path() / "abandoned.mp4";
    {
        // The inner block ends the writer's life before the file is examined. Its release, with no
        // Finalize before it, is what this test is about.
        UniqueCom<IMFSinkWriter> writer;
        DWORD stream = 0;
        ASSERT_EQ(MFCreateSinkWriterFromURL(file.c_str(), nullptr, nullptr, writer.put()), S_OK);
        ASSERT_EQ(writer->AddStream(make_type(program_type(true, 64, 48)).get(), &stream), S_OK);
        ASSERT_EQ(writer->SetInputMediaType(stream, make_type(program_type(false, 64, 48)).get(), nullptr), S_OK);
        ASSERT_EQ(writer->BeginWriting(), S_OK);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(write_frame(writer.get(), stream, quadrant_frame(i, 64, 48), i * kFrame), S_OK);
    }
    EXPECT_TRUE(fs::exists(file));
    auto facts = probe_mp4(file);
    ASSERT_FALSE(facts);
    // The code in the text ties the failure to one cause, so a probe that fails for another reason
    // does not pass.
    EXPECT_NE(facts.error().find("0xC00D36BE"), std::string::npos) << facts.error();
}

// [SECTION] Calls the program does not make.
struct Calls {
    const wchar_t* name = L"calls.mp4";
    // make_calls writes 64 x 48 pixels whatever the types say. The cases that change the size are
    // expected to fail before a sample is written, so the mismatch does not matter to them.
    std::vector<Attribute> output = program_type(true, 64, 48);
    std::vector<Attribute> input = program_type(false, 64, 48);
    bool set_input = true;
    bool encoding_parameters = false;
    bool write_before_begin = false;
    // Added to the index AddStream returned, so 1 names a stream that was never added.
    DWORD sample_stream = 0;
    std::vector<LONGLONG> times = {0, kFrame, 2 * kFrame};
    SampleShape shape;
    int finalizations = 1;
};

struct FirstFailure {
    std::string call;  // empty when every call succeeded
    HRESULT code = S_OK;
    // Compares the call's name as well as the code, since several calls can fail with the same
    // HRESULT.
    bool operator==(const FirstFailure&) const = default;
};

// Lets GoogleTest print a mismatch as a call and a hexadecimal code. The text needs 10 characters
// and a terminator, which fit in the 16.
std::ostream& operator<<(std::ostream& out, const FirstFailure& f) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(f.code));
    return out << (f.call.empty() ? "no failure" : f.call) << " " << code;
}

// Runs the program's sequence with the changes in c and stops at the first call that fails, naming
// it. The writer is local, so cases share none and an early return releases it.
FirstFailure make_calls(const fs::path& folder, const Calls& c) {
    const std::vector<uint8_t> pixels = quadrant_frame(0, 64, 48);
    UniqueCom<IMFSinkWriter> writer;
    DWORD stream = 0;
    HRESULT hr = MFCreateSinkWriterFromURL((folder / c.name).c_str(), nullptr, nullptr, writer.put());
    if (FAILED(hr)) return {"MFCreateSinkWriterFromURL", hr};
    if (FAILED(hr = writer->AddStream(make_type(c.output).get(), &stream))) return {"AddStream", hr};
    if (c.set_input) {
        UniqueCom<IMFAttributes> parameters;
        // The attribute store stays empty. That it is passed at all, where the program passes
        // null, is the whole difference.
        if (c.encoding_parameters) MFCreateAttributes(parameters.put(), 1);
        if (FAILED(hr = writer->SetInputMediaType(stream, make_type(c.input).get(), parameters.get()))) {
            return {"SetInputMediaType", hr};
        }
    }
    // Only a failure ends the run here. Were the early sample accepted, the sequence would go on
    // and the case would fail on its expected value.
    if (c.write_before_begin && FAILED(hr = write_frame(writer.get(), stream, pixels, 0))) return {"WriteSample", hr};
    if (FAILED(hr = writer->BeginWriting())) return {"BeginWriting", hr};
    for (LONGLONG time : c.times) {
        if (FAILED(hr = write_frame(writer.get(), stream + c.sample_stream, pixels, time, c.shape))) {
            return {"WriteSample", hr};
        }
    }
    for (int i = 0; i < c.finalizations; ++i) {
        if (FAILED(hr = writer->Finalize())) return {"Finalize", hr};
    }
    return {};
}

TEST_F(MediaFoundation, EachCallTheProgramDoesNotMakeFailsWithItsOwnCode) {
    struct Case {
        const char* what;
        std::function<void(Calls&)> change;
        FirstFailure expected;
    };
    // A row starts from the working defaults and changes one thing, so its code can be put down to
    // that change. The bitrate row sends 15,360 where the program sends 750,000, the bottom-up row
    // sends -256 as an unsigned number, and the duration row says 400,000 while the times stay
    // 333,333 apart.
    const Case cases[] = {
        {"the calls as the program makes them", [](Calls&) {}, {}},
        {"not an .mp4 name", [](Calls& c) { c.name = L"calls.avi"; },
         {"MFCreateSinkWriterFromURL", MF_E_UNSUPPORTED_BYTESTREAM_TYPE}},
        {"RGB32 as the output", [](Calls& c) { find(c.output, MF_MT_SUBTYPE).guid = MFVideoFormat_RGB32; },
         {"AddStream", MF_E_INVALIDMEDIATYPE}},
        {"the bitrate without its lower bound",
         [](Calls& c) { find(c.output, MF_MT_AVG_BITRATE).number = 64 * 48 * 5; }, {"AddStream", MF_E_INVALIDMEDIATYPE}},
        {"25 frames a second", [](Calls& c) { find(c.output, MF_MT_FRAME_RATE).number = pack(25, 1); },
         {"AddStream", MF_E_INVALIDMEDIATYPE}},
        {"the frame rate before the frame size", [](Calls& c) { std::swap(c.output[2], c.output[3]); },
         {"AddStream", MF_E_INVALIDMEDIATYPE}},
        {"no interlace mode", [](Calls& c) { c.output.erase(c.output.begin() + 5); },
         {"AddStream", MF_E_INVALIDMEDIATYPE}},
        {"an odd width",
         [](Calls& c) {
             // Both types take the odd width, so they still agree with each other and the width
             // alone is at fault.
             c.output = program_type(true, 63, 48);
             c.input = program_type(false, 63, 48);
         },
         {"AddStream", MF_E_INVALIDMEDIATYPE}},
        {"NV12 as the input", [](Calls& c) { find(c.input, MF_MT_SUBTYPE).guid = MFVideoFormat_NV12; },
         {"SetInputMediaType", MF_E_INVALIDMEDIATYPE}},
        {"bottom-up rows", [](Calls& c) { find(c.input, MF_MT_DEFAULT_STRIDE).number = static_cast<uint32_t>(-64 * 4); },
         {"SetInputMediaType", MF_E_INVALIDMEDIATYPE}},
        {"an input of another size", [](Calls& c) { c.input = program_type(false, 64, 50); },
         {"SetInputMediaType", MF_E_INVALIDMEDIATYPE}},
        {"encoding parameters", [](Calls& c) { c.encoding_parameters = true; }, {"SetInputMediaType", E_INVALIDARG}},
        {"no SetInputMediaType", [](Calls& c) { c.set_input = false; }, {"BeginWriting", MF_E_INVALIDREQUEST}},
        {"a sample before BeginWriting", [](Calls& c) { c.write_before_begin = true; },
         {"WriteSample", MF_E_INVALIDREQUEST}},
        {"a sample for stream 1", [](Calls& c) { c.sample_stream = 1; }, {"WriteSample", MF_E_INVALIDSTREAMNUMBER}},
        {"a sample without a time", [](Calls& c) { c.shape.with_time = false; },
         {"WriteSample", MF_E_NO_SAMPLE_TIMESTAMP}},
        {"times going back", [](Calls& c) { c.times = {kFrame, 0}; }, {"WriteSample", MF_E_INVALID_TIMESTAMP}},
        {"the real spacing as the duration", [](Calls& c) { c.shape.duration = 400'000; },
         {"WriteSample", MF_E_INVALID_STREAM_DATA}},
        {"a buffer four bytes short", [](Calls& c) { c.shape.length_change = -4; },
         {"WriteSample", MF_E_BUFFERTOOSMALL}},
        {"Finalize with no sample", [](Calls& c) { c.times.clear(); }, {"Finalize", MF_E_INVALIDREQUEST}},
        {"Finalize twice", [](Calls& c) { c.finalizations = 2; }, {"Finalize", MF_E_INVALIDREQUEST}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh defaults for the row, so no change leaks into the next one.
        Calls calls;
        c.change(calls);
        EXPECT_EQ(make_calls(folder_.path(), calls), c.expected);
    }
}

// [SECTION] Switching the stand-in off.
// Wine picks a process's DLLs by the WINEDLLOVERRIDES it was started with (its environment
// on the host, not the one a Windows parent hands over), so this runs once as the bed
// starts programs and once more, from its own CTest entry, with "mfreadwrite=b" appended.
bool stand_in_switched_off() {
    const char* overrides = std::getenv("WINEDLLOVERRIDES");
    // The null check comes first because a std::string must not be built from a null pointer. The
    // search is for a substring, so a longer value that starts the same way, such as
    // "mfreadwrite=builtin", counts too.
    return overrides != nullptr && std::string(overrides).find("mfreadwrite=b") != std::string::npos;
}

TEST_F(MediaFoundation, TheStandInServesUnlessABuiltinOverrideSwitchesItOff) {
    const fs::path file = folder_.path() / "switch.mp4";
    UniqueCom<IMFSinkWriter> writer;
    HRESULT hr = MFCreateSinkWriterFromURL(file.c_str(), nullptr, nullptr, writer.put());
    if (stand_in_switched_off()) {
        // Wine's own writer, which has no MP4 sink: the failure the program meets without the bed.
        EXPECT_EQ(hr, E_INVALIDARG);
    } else {
        EXPECT_EQ(hr, S_OK);
        // The file is there as soon as the writer is created, before any stream is added.
        EXPECT_TRUE(fs::exists(file));
    }
}

}  // namespace
}  // namespace zelmot::encoder_bed
