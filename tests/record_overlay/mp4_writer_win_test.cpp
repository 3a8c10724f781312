// The Media Foundation side of the MP4 writer that needs no encoder: the start-up guard
// leaves the thread's COM state as it found it, and the media types carry their six
// attributes in their order. Without Media Foundation (the ...WithoutMediaFoundation case,
// run in a process with both DLLs turned off) this program starts all the same, and every
// step fails naming the missing module.
#include <gtest/gtest.h>

#include <windows.h>
#include <mfapi.h>

#include <filesystem>
#include <string>

#include "base/error_text.h"
#include "record_overlay/mp4_writer.h"
#include "record_overlay/mp4_writer_win.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

// True when this thread had no COM apartment (S_OK from a fresh start), which is undone.
bool thread_had_no_apartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) CoUninitialize();
    return hr == S_OK;
}

TEST(MediaFoundationGuard, StartsAndUndoesCom) {
    ASSERT_TRUE(thread_had_no_apartment());
    {
        auto guard = start_media_foundation();
        ASSERT_TRUE(guard) << guard.error().text;
        EXPECT_FALSE(thread_had_no_apartment()) << "the guard holds the apartment";
        MediaFoundationGuard moved = std::move(*guard);
    }
    EXPECT_TRUE(thread_had_no_apartment()) << "dropping the guard left COM initialised";
}

TEST(Mp4MediaTypes, SixAttributesInTheirOrder) {
    auto guard = start_media_foundation();
    ASSERT_TRUE(guard) << guard.error().text;
    auto type = make_video_media_type(MFVideoFormat_RGB32, 640, 360);
    ASSERT_TRUE(type) << type.error().text;
    UINT32 count = 0;
    ASSERT_HRESULT_SUCCEEDED((*type)->GetCount(&count));
    ASSERT_EQ(count, 6u);
    const GUID* order[] = {&MF_MT_MAJOR_TYPE, &MF_MT_SUBTYPE, &MF_MT_FRAME_SIZE,
                           &MF_MT_FRAME_RATE, &MF_MT_PIXEL_ASPECT_RATIO, &MF_MT_INTERLACE_MODE};
    for (UINT32 i = 0; i < count; ++i) {
        GUID key{};
        PROPVARIANT value;
        PropVariantInit(&value);
        ASSERT_HRESULT_SUCCEEDED((*type)->GetItemByIndex(i, &key, &value));
        EXPECT_TRUE(IsEqualGUID(key, *order[i])) << "attribute " << i;
        PropVariantClear(&value);
    }
    GUID major{}, subtype{};
    UINT64 size = 0, rate = 0, aspect = 0;
    UINT32 interlace = 0;
    (*type)->GetGUID(MF_MT_MAJOR_TYPE, &major);
    (*type)->GetGUID(MF_MT_SUBTYPE, &subtype);
    (*type)->GetUINT64(MF_MT_FRAME_SIZE, &size);
    (*type)->GetUINT64(MF_MT_FRAME_RATE, &rate);
    (*type)->GetUINT64(MF_MT_PIXEL_ASPECT_RATIO, &aspect);
    (*type)->GetUINT32(MF_MT_INTERLACE_MODE, &interlace);
    EXPECT_TRUE(IsEqualGUID(major, MFMediaType_Video));
    EXPECT_TRUE(IsEqualGUID(subtype, MFVideoFormat_RGB32));
    EXPECT_EQ(size, (UINT64(640) << 32) | 360);
    EXPECT_EQ(rate, (UINT64(30) << 32) | 1);
    EXPECT_EQ(aspect, (UINT64(1) << 32) | 1);
    EXPECT_EQ(interlace, UINT32(MFVideoInterlace_Progressive));
}

// Run with mfplat and mfreadwrite turned off (see the CMake entry), as on a Windows N edition.
TEST(Mp4Writer, WithoutMediaFoundationEveryStepFailsNamingTheModule) {
    const std::string text = "mfplat.dll: " + os_error_text(ERROR_MOD_NOT_FOUND);
    auto guard = start_media_foundation();
    ASSERT_FALSE(guard);
    EXPECT_EQ(guard.error().text, text);
    EXPECT_EQ(guard.error().code, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(thread_had_no_apartment()) << "a failed start left COM initialised";

    auto type = make_video_media_type(MFVideoFormat_RGB32, 640, 360);
    ASSERT_FALSE(type);
    EXPECT_EQ(type.error().text, text);
    test::TempDir dir{"zelmot-no-mf"};
    auto writer = create_mp4_writer(dir.path() / "a.mp4", 320, 240);
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().text, text);
    auto video = write_test_video(dir.path() / "video.mp4");
    ASSERT_FALSE(video);
    EXPECT_EQ(video.error(), text);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace zelmot
