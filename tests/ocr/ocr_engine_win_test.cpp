// Recognition through the system's own classes: on the test bed, its stand-in recognizer
// reached through the runtime's activation (it reads with the host's engine and fails a
// step on request); with the stand-in switched off, as on plain Wine, nothing can be
// activated and the outcome is the language message.
#include <windows.h>
#include <roapi.h>
#include <winstring.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <variant>

#include "base/error_text.h"
#include "editor/font_face.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_engine_win.h"
#include "ocr/winrt_ocr_api_win.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

// A success yields a placeholder that matches no expected message, so comparing the result with a
// message fails readably instead of dereferencing a null pointer.
std::string failure_of(const OcrOutcome& outcome) {
    const auto* failed = std::get_if<OcrFailed>(&outcome);
    return failed ? failed->text : "(no failure)";
}

// Blank is enough here: the tests that use it expect a failure or look only at the thread's state,
// so no text has to be found in it.
RgbaBitmap white_image() { return RgbaBitmap(60, 20, {255, 255, 255, 255}); }

// Lines of text in the system's interface font, `size` pixels high, on `background`.
RgbaBitmap text_image(int32_t width, int32_t height, const std::vector<std::string>& lines, float size,
                      Rgba8 ink = {0, 0, 0, 255}, Rgba8 background = {255, 255, 255, 255}) {
    // Initialised once and shared by every later call. A font that could not be read stays null,
    // so each call then reports its own failure and returns the plain background.
    static const FontPtr font = [] {
        std::optional<std::string> bytes = read_system_font();
        return bytes ? FontFace::parse(std::move(*bytes)) : nullptr;
    }();
    RgbaBitmap image(width, height, background);
    if (!font) {
        ADD_FAILURE() << "no system font";
        return image;
    }
    // Offsets are cut to whole pixels. At size 56 the first line starts at y = 28 and the step is
    // 89 (89.6 cut), so the second starts at 117 and fits an image 220 high.
    int32_t y = int32_t(size * 0.5f);
    for (const std::string& line : lines) {
        draw_text(image, *font, int32_t(size * 0.6f), y, size, line, ink);
        y += int32_t(size * 1.6f);
    }
    return image;
}

// The failure added here is not fatal: the caller goes on with an empty text, and the failure's
// message is already in the test log.
OcrText text_of(const OcrOutcome& outcome) {
    if (const auto* text = std::get_if<OcrText>(&outcome)) return *text;
    ADD_FAILURE() << failure_of(outcome);
    return {};
}

// The stand-in lets go of its last objects once the operation's thread is done with them.
bool every_runtime_object_released() {
    HMODULE module = GetModuleHandleW(L"zelmot_ocr_bed.dll");
    if (!module) return false;
    auto can_unload = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    if (!can_unload) return false;
    // The last release happens on another thread, so a single query could come too early. S_OK
    // means nothing is held any more; 500 tries 10 ms apart give it about five seconds.
    for (int i = 0; i < 500; ++i) {
        if (can_unload() == S_OK) return true;
        Sleep(10);
    }
    return false;
}

TEST(OcrEngineWin, WithoutARecognizerTheClassIsNotRegisteredAndTheLanguageMessageShows) {
    test::ScopedEnv off("ZELMOT_OCR_BED", std::filesystem::path(L"off"));

    ASSERT_TRUE(SUCCEEDED(RoInitialize(RO_INIT_MULTITHREADED)));
    HSTRING id = nullptr;
    ASSERT_EQ(WindowsCreateString(winrt::kOcrEngineClass, UINT32(wcslen(winrt::kOcrEngineClass)), &id), S_OK);
    void* factory = nullptr;
    // HRESULT is signed, so it is cast to compare with the unsigned literal. On the expected
    // failure there is no factory to release.
    EXPECT_EQ(uint32_t(RoGetActivationFactory(id, __uuidof(winrt::IOcrEngineStatics), &factory)), 0x80040154u);
    WindowsDeleteString(id);
    // Leaves the apartment joined above, so that the calls below start on a thread without one and
    // have to join it themselves.
    RoUninitialize();

    EXPECT_EQ(failure_of(recognize_text(white_image(), "ru-RU")), language_unavailable_text("ru-RU"));
    EXPECT_EQ(failure_of(recognize_text(white_image(), "")), kNoRecognitionLanguageText);
}

TEST(OcrEngineWin, TheCallingThreadLeavesTheApartmentItJoined) {
    test::ScopedEnv off("ZELMOT_OCR_BED", std::filesystem::path(L"off"));
    recognize_text(white_image(), "en-US");
    // Not in any apartment any more: a single-threaded one can be joined.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_OK is stricter than success: S_FALSE would mean the thread was still in a single-threaded
    // apartment, and RPC_E_CHANGED_MODE that it was still in a multithreaded one.
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) CoUninitialize();
}

TEST(OcrEngineWin, AThreadInASingleThreadedApartmentGetsTheRuntimesError) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    const std::string failure = failure_of(recognize_text(white_image(), "en-US"));
    // The message is already copied into a string, so the apartment can be left before the check
    // and does not leak into later tests.
    CoUninitialize();
    EXPECT_NE(failure.find("0x80010106"), std::string::npos) << failure;  // RPC_E_CHANGED_MODE
}

TEST(OcrEngineWin, ReadsTheLinesInTheChosenLanguage) {
    const OcrText russian = text_of(recognize_text(text_image(900, 160, {"Привет, мир! Скриншот"}, 48), "ru-RU"));
    EXPECT_EQ(russian.text, "Привет, мир! Скриншот");
    EXPECT_EQ(russian.language_name, "русский");

    const OcrText english = text_of(recognize_text(text_image(700, 220, {"SCREEN TEST", "SECOND LINE"}, 56), "en-US"));
    // Lines are joined by a single newline, with none after the last.
    EXPECT_EQ(english.text, "SCREEN TEST\nSECOND LINE");
    EXPECT_EQ(english.language_name, "English");
    EXPECT_TRUE(every_runtime_object_released());
}

TEST(OcrEngineWin, LightTextOnDarkIsReadAfterItsInversion) {
    // The background's luma is 18·54 + 20·183 + 24·19 = 5088, a level of about 19, well inside the
    // dark range, and the ink at 235 counts as bright. Inverted, they become 255 and 0: black text
    // on white.
    const RgbaBitmap dark = text_image(600, 140, {"SCREEN TEST"}, 50, {235, 235, 235, 255}, {18, 20, 24, 255});
    EXPECT_EQ(text_of(recognize_text(dark, "en-US")).text, "SCREEN TEST");
}

TEST(OcrEngineWin, TheWindowsLanguageIsTheLocaleThenTheProfileLanguages) {
    // The bed's locale has no recognizer when only Russian is installed: the profile's
    // Russian engine reads.
    test::ScopedEnv languages("ZELMOT_OCR_BED_LANGUAGES", std::filesystem::path(L"ru-RU"));
    const OcrText text = text_of(recognize_text(text_image(900, 160, {"Привет, мир! Скриншот"}, 48), ""));
    EXPECT_EQ(text.language_name, "русский");
    EXPECT_EQ(text.text, "Привет, мир! Скриншот");
    // An explicit tag never falls back.
    EXPECT_EQ(failure_of(recognize_text(white_image(), "en-US")), language_unavailable_text("en-US"));
    // No profile language with a recognizer either.
    test::ScopedEnv profile("ZELMOT_OCR_BED_PROFILE", std::filesystem::path(L"de-DE"));
    // The installed list set above is still in force, so the profile asks for German while only
    // Russian is installed.
    EXPECT_EQ(failure_of(recognize_text(white_image(), "")), kNoRecognitionLanguageText);
}

TEST(OcrEngineWin, EachFailingStepGivesThePartsText) {
    const std::string failed = hresult_text(0x80004005);
    const std::string wrapped = recognition_unavailable_text(failed);
    struct Case {
        const wchar_t* fail;
        const char* tag;
        std::string text;
    };
    // Failures up to the support check give the language message, and a failed engine creation
    // gives the bare HRESULT text. Success without an engine has its own message, and everything
    // later is wrapped as recognition being unavailable. Entries without a value fail with
    // 0x80004005, the code behind `failed`.
    const Case cases[] = {
        {L"Language", "en-US", language_unavailable_text("en-US")},
        {L"IsLanguageSupported", "en-US", language_unavailable_text("en-US")},
        {L"TryCreateFromLanguage", "en-US", failed},
        {L"TryCreateFromLanguage=null", "en-US", no_engine_for_language_text("en-US")},
        {L"MaxImageDimension", "en-US", wrapped},
        {L"DataWriter", "en-US", wrapped},
        {L"WriteBytes", "en-US", wrapped},
        {L"DetachBuffer", "en-US", wrapped},
        {L"CreateCopyWithAlphaFromBuffer", "en-US", wrapped},
        {L"RecognizeAsync", "en-US", wrapped},
        {L"Recognition", "en-US", wrapped},
        {L"Recognition=0x80070005", "en-US", recognition_unavailable_text(hresult_text(0x80070005))},
        {L"Lines", "en-US", wrapped},
        {L"Text", "en-US", wrapped},
        {L"RecognizerLanguage", "en-US", wrapped},
        {L"NativeName", "en-US", wrapped},
    };
    const RgbaBitmap image = text_image(600, 140, {"SCREEN TEST"}, 50);
    for (const Case& c : cases) {
        test::ScopedEnv fail("ZELMOT_OCR_BED_FAIL", std::filesystem::path(c.fail));
        EXPECT_EQ(failure_of(recognize_text(image, c.tag)), c.text) << std::filesystem::path(c.fail).string();
    }
    {
        // The Windows language: the locale fails, then the profile languages.
        test::ScopedEnv fail("ZELMOT_OCR_BED_FAIL", std::filesystem::path(L"TryCreateFromUserProfileLanguages"));
        // With only Russian installed the locale finds no engine, so the failing profile step is
        // really reached. Its HRESULT does not show in the message.
        test::ScopedEnv languages("ZELMOT_OCR_BED_LANGUAGES", std::filesystem::path(L"ru-RU"));
        EXPECT_EQ(failure_of(recognize_text(image, "")), kNoRecognitionLanguageText);
    }
    EXPECT_TRUE(every_runtime_object_released());
}

TEST(OcrEngineWin, AFailureSteppingToTheNextLineKeepsTheLinesReadSoFar) {
    test::ScopedEnv fail("ZELMOT_OCR_BED_FAIL", std::filesystem::path(L"NextLine"));
    // Unlike a failure of Lines or Text, this one still counts as a success, and no newline trails
    // the line that was read.
    EXPECT_EQ(text_of(recognize_text(text_image(700, 220, {"SCREEN TEST", "SECOND LINE"}, 56), "en-US")).text,
              "SCREEN TEST");
}

TEST(OcrEngineWin, TheWaitEndsHoweverTheRecognitionCompletes) {
    const RgbaBitmap image = text_image(600, 140, {"SCREEN TEST"}, 50);
    // The operation may be complete before a handler is attached, or complete only once one is. A
    // wait that relied on just one of these orders would hang or miss the result.
    for (const wchar_t* mode : {L"before-handler", L"after-handler"}) {
        test::ScopedEnv complete("ZELMOT_OCR_BED_COMPLETE", std::filesystem::path(mode));
        EXPECT_EQ(text_of(recognize_text(image, "en-US")).text, "SCREEN TEST") << std::filesystem::path(mode).string();
    }
    // Still running long after the call began: the call waits for it.
    test::TempDir dir;
    const std::filesystem::path release = dir.path() / "release";
    test::ScopedEnv hold("ZELMOT_OCR_BED_HOLD", release);
    std::thread releaser([&] {
        Sleep(500);
        // The temporary stream closes at the end of the statement; the file's existence is what
        // lets the recognition go on.
        std::ofstream(release).put('1');
    });
    EXPECT_EQ(text_of(recognize_text(image, "en-US")).text, "SCREEN TEST");
    // The thread uses `release` by reference, and destroying a joinable thread ends the process,
    // so it is joined before the locals go.
    releaser.join();
}

TEST(OcrEngineWin, AnImageLargerThanTheLimitIsHandedOverAtTheLimit) {
    // The stand-in refuses a bitmap above its limit or whose buffer is not width × height × 4.
    test::ScopedEnv limit("ZELMOT_OCR_BED_MAX_DIMENSION", std::filesystem::path(L"1000"));
    // 1500 × 300 has to shrink to 1000 × 200 to be accepted.
    EXPECT_EQ(text_of(recognize_text(text_image(1500, 300, {"SCREEN TEST"}, 100), "en-US")).text, "SCREEN TEST");
    // The smallest image need only succeed; what text comes back does not matter.
    EXPECT_TRUE(std::holds_alternative<OcrText>(recognize_text(RgbaBitmap(1, 1, {255, 255, 255, 255}), "en-US")));
}

}  // namespace
}  // namespace zelmot
