// Recognition through the system's own classes. On a system without a recognizer (Wine,
// or the test bed with its stand-in switched off) nothing can be activated, and the outcome
// is the language message.
#include <windows.h>
#include <roapi.h>
#include <winstring.h>

#include <gtest/gtest.h>

#include <variant>

#include "ocr/ocr_engine.h"
#include "ocr/ocr_engine_win.h"
#include "ocr/winrt_ocr_api_win.h"
#include "test_support.h"

namespace zelmot {
namespace {

std::string failure_of(const OcrOutcome& outcome) {
    const auto* failed = std::get_if<OcrFailed>(&outcome);
    return failed ? failed->text : "(no failure)";
}

RgbaBitmap white_image() { return RgbaBitmap(60, 20, {255, 255, 255, 255}); }

TEST(OcrEngineWin, WithoutARecognizerTheClassIsNotRegisteredAndTheLanguageMessageShows) {
    test::ScopedEnv off("ZELMOT_OCR_BED", std::filesystem::path(L"off"));

    ASSERT_TRUE(SUCCEEDED(RoInitialize(RO_INIT_MULTITHREADED)));
    HSTRING id = nullptr;
    ASSERT_EQ(WindowsCreateString(winrt::kOcrEngineClass, UINT32(wcslen(winrt::kOcrEngineClass)), &id), S_OK);
    void* factory = nullptr;
    EXPECT_EQ(uint32_t(RoGetActivationFactory(id, __uuidof(winrt::IOcrEngineStatics), &factory)), 0x80040154u);
    WindowsDeleteString(id);
    RoUninitialize();

    EXPECT_EQ(failure_of(recognize_text(white_image(), "ru-RU")), language_unavailable_text("ru-RU"));
    EXPECT_EQ(failure_of(recognize_text(white_image(), "")), kNoRecognitionLanguageText);
}

TEST(OcrEngineWin, TheCallingThreadLeavesTheApartmentItJoined) {
    test::ScopedEnv off("ZELMOT_OCR_BED", std::filesystem::path(L"off"));
    recognize_text(white_image(), "en-US");
    // Not in any apartment any more: a single-threaded one can be joined.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) CoUninitialize();
}

TEST(OcrEngineWin, AThreadInASingleThreadedApartmentGetsTheRuntimesError) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    const std::string failure = failure_of(recognize_text(white_image(), "en-US"));
    CoUninitialize();
    EXPECT_NE(failure.find("0x80010106"), std::string::npos) << failure;  // RPC_E_CHANGED_MODE
}

}  // namespace
}  // namespace zelmot
