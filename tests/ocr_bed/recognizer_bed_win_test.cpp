// The test bed's recognizer as the program meets it: activated by class id through the
// system's activation, driven through the interfaces of src/ocr/winrt_ocr_api_win.h, its
// text read by the host's engine through the bed's service. Needs the test bed.
#include <windows.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/unique_handles_win.h"
#include "ocr/winrt_ocr_api_win.h"
#include "support/test_support.h"

using namespace zelmot::winrt;
using zelmot::test::ScopedEnv;

namespace {

// Runs whole recognitions against the bed and compares what comes back with expected values.
// render draws text into Bgra8 bytes, recognize carries them through class activation, language,
// engine, buffer, bitmap and asynchronous operation, and Handler lets the calling thread wait for
// the end. The outcome names the step that stopped the run, so failed_at tells success from
// failure and hr alone does not. Tests steer the bed through environment variables set before
// recognize is called. The fixture enters the multithreaded apartment first, since activation
// depends on it.
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);
constexpr HRESULT kUnsupportedPixelFormat = static_cast<HRESULT>(0x88982F80);
constexpr HRESULT kBounds = static_cast<HRESULT>(0x8000000B);
constexpr HRESULT kConnectionRefused = static_cast<HRESULT>(0x8007274D);

// Eight digits, the prefix and the terminator take 11 of the 16 chars. E_INVALIDARG, for example,
// prints as 0x80070057.
std::string hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

template <typename T>
using Ptr = zelmot::UniqueCom<T>;

// Owns one HSTRING and deletes it on destruction. Copying is disabled because two owners would
// delete the same string twice. A null handle is the empty string to the Windows string functions,
// so a default-constructed object can be read and destroyed like the others.
class HString {
public:
    explicit HString(std::wstring_view text) {
        WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &s_);
    }
    HString() = default;
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;
    ~HString() { WindowsDeleteString(s_); }
    HSTRING get() const { return s_; }
    // For out parameters: the held string is deleted and the handle cleared first, so a second use
    // does not leak the first string, and a call that fails without writing leaves an empty string
    // behind.
    HSTRING* put() {
        WindowsDeleteString(s_);
        s_ = nullptr;
        return &s_;
    }
    // Copies by the reported length rather than up to a terminator, so embedded nulls survive. A
    // null handle gives length 0 and an empty result.
    std::wstring text() const {
        UINT32 n = 0;
        const wchar_t* p = WindowsGetStringRawBuffer(s_, &n);
        return std::wstring(p, n);
    }

private:
    HSTRING s_ = nullptr;
};

// The interface asked for follows from the type of out, so the id and the pointer cannot disagree.
// The HRESULT is passed on untouched, because some tests compare the activation error itself.
template <typename T>
HRESULT factory(const wchar_t* class_id, Ptr<T>& out) {
    HString id(class_id);
    return RoGetActivationFactory(id.get(), __uuidof(T), out.put_void());
}

// Black text on white, one line per entry, drawn by GDI into Bgra8 rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};

// The returned image holds its own copy of the pixels, and the GDI objects are gone by the time it
// returns. An empty list of lines gives a plain white image, which the "no text" case uses.
Image render(int width, int height, const std::vector<std::wstring>& lines, int font_px) {
    Image image{width, height, {}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so the first byte in memory belongs to the top
    // row. A positive one would hand the recognizer the text upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_bitmap = SelectObject(dc, dib);
    // A negative height asks for the size of the characters themselves, in pixels here, rather
    // than of the cell with its internal leading.
    HFONT font = CreateFontW(-font_px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"DejaVu Sans");
    HGDIOBJ old_font = SelectObject(dc, font);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Each line gets an equal band: 220 pixels for two lines gives bands 0 to 110 and 110 to 220.
    // The lower bound of 1 keeps an empty list from dividing by zero.
    const int step = height / static_cast<int>(std::max<size_t>(lines.size(), 1));
    for (size_t i = 0; i < lines.size(); ++i) {
        RECT row{20, static_cast<LONG>(i) * step, width - 20, static_cast<LONG>(i + 1) * step};
        DrawTextW(dc, lines[i].c_str(), -1, &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // GDI may batch its drawing. The pixels are read straight from memory below, so the batch has
    // to be flushed first or text could be absent.
    GdiFlush();
    auto* p = static_cast<const uint8_t*>(bits);
    // Rows of 32-bit pixels need no padding, so the size is exactly width * height * 4: 600 by 140
    // gives 336000 bytes. The copy must come before the bitmap is deleted, as bits points into it.
    image.bgra.assign(p, p + size_t(width) * height * 4);
    // GDI text and fills do not maintain the fourth byte, so alpha is set to opaque by hand, at
    // bytes 3, 7, 11 and so on.
    for (size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 255;
    // The original objects go back into the context first, because a bitmap or font should not be
    // deleted while it is selected.
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(dib);
    DeleteDC(dc);
    return image;
}

// Receives the end of the operation and wakes the thread in wait. Invoke may run on the
// operation's thread or, when the operation is already complete, on the caller's inside
// put_Completed. The object is created with new and deletes itself when the count reaches zero.
class Handler final : public IAsyncOperationCompletedHandlerOfOcrResult {
public:
    // A manual-reset event, initially unset. Once set it stays set, so a completion that arrives
    // before wait is called is not lost.
    Handler() : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Handler() { CloseHandle(done_); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Answering to IAgileObject declares that the handler may be called directly from another
        // apartment, without a proxy.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IAsyncOperationCompletedHandlerOfOcrResult) ||
            iid == __uuidof(IAgileObject)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone after the delete, and refs_
        // must not be read then.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationOfOcrResult*, AsyncStatus status) override {
        // The fields are written before the event is set, so a thread that wait has released sees
        // the final values. Setting the event first would let it read Started and zero calls.
        status_ = status;
        thread_ = GetCurrentThreadId();
        ++calls_;
        SetEvent(done_);
        return S_OK;
    }
    // Gives up after 60 seconds and returns false, so a recognition that does not finish fails the
    // test instead of hanging it.
    bool wait() const { return WaitForSingleObject(done_, 60'000) == WAIT_OBJECT_0; }
    AsyncStatus status() const { return status_; }
    DWORD thread() const { return thread_; }
    int calls() const { return calls_; }

private:
    // Starts at 1 for the creator, who gives that reference up with Release.
    std::atomic<ULONG> refs_{1};
    HANDLE done_;
    // Started until Invoke has run, so a wait that timed out cannot be mistaken for a completion.
    std::atomic<AsyncStatus> status_{AsyncStatus::Started};
    std::atomic<DWORD> thread_{0};
    std::atomic<int> calls_{0};
};

struct Hand {  // what is handed to CreateCopyWithAlphaFromBuffer, when not the image itself
    BitmapPixelFormat format = BitmapPixelFormat_Bgra8;
    BitmapAlphaMode alpha = BitmapAlphaMode_Ignore;
    // Added to the declared width alone; the bytes stay as they are. With 1, a 600 pixel wide
    // image is declared as 601 and needs 140 * 4 = 560 bytes more than it has.
    int width_change = 0;
    int byte_change = 0;  // bytes more or fewer than the image's
    // Runs on the thread that called recognize, before it starts waiting, so the callback can look
    // at the operation or release it from a hold.
    std::function<void(IAsyncInfo*)> while_running;  // called once the handler is set
};

// Every step of a recognition as the program runs it, stopping at the first that fails.
struct Outcome {
    std::string failed_at;  // the call that failed, or that answered no engine; empty when all passed
    HRESULT hr = S_OK;
    std::vector<std::wstring> lines;
    std::wstring recognizer_tag;
    std::wstring native_name;
    UINT32 max_dimension = 0;
    AsyncStatus status_on_return = AsyncStatus::Started;
    DWORD handler_thread = 0;
    int handler_calls = 0;
};

// An empty tag creates the engine from the user's profile languages; otherwise the tag must parse,
// be supported and yield an engine. COM failures end the run through fail and are returned as
// data, which lets one table of cases cover steps that pass and steps that do not.
Outcome recognize(const Image& image, std::wstring_view tag, const Hand& hand = {}) {
    Outcome run;
    // Returns the outcome as filled so far, so values gathered before the failure stay visible. A
    // failure at the second line, for instance, still shows the first.
    auto fail = [&](const char* at, HRESULT hr) {
        run.failed_at = at;
        run.hr = hr;
        return run;
    };
    Ptr<IOcrEngineStatics> engines;
    if (HRESULT hr = factory(kOcrEngineClass, engines); FAILED(hr)) return fail("OcrEngine", hr);
    Ptr<IOcrEngine> engine;
    if (!tag.empty()) {
        Ptr<ILanguageFactory> languages;
        if (HRESULT hr = factory(kLanguageClass, languages); FAILED(hr)) return fail("Language", hr);
        Ptr<ILanguage> language;
        if (HRESULT hr = languages->CreateLanguage(HString(tag).get(), language.put()); FAILED(hr))
            return fail("Language", hr);
        boolean supported = false;
        if (HRESULT hr = engines->IsLanguageSupported(language.get(), &supported); FAILED(hr))
            return fail("IsLanguageSupported", hr);
        // The call itself succeeded and said no, so S_FALSE is recorded. That keeps an unsupported
        // language apart from an error of the call.
        if (!supported) return fail("IsLanguageSupported", S_FALSE);
        // A successful call may still give no engine. The run then stops with hr equal to S_OK,
        // and failed_at alone shows that it did not pass.
        if (HRESULT hr = engines->TryCreateFromLanguage(language.get(), engine.put()); FAILED(hr) || !engine)
            return fail("TryCreateFromLanguage", hr);
    } else if (HRESULT hr = engines->TryCreateFromUserProfileLanguages(engine.put()); FAILED(hr) || !engine) {
        return fail("TryCreateFromUserProfileLanguages", hr);
    }
    if (HRESULT hr = engines->get_MaxImageDimension(&run.max_dimension); FAILED(hr))
        return fail("MaxImageDimension", hr);

    Ptr<IInspectable> writer_object;
    // Activation gives the general IInspectable, so the writer's own interface has to be queried
    // for in the next step.
    if (HRESULT hr = RoActivateInstance(HString(kDataWriterClass).get(), writer_object.put()); FAILED(hr))
        return fail("DataWriter", hr);
    Ptr<IDataWriter> writer;
    if (HRESULT hr = writer_object->QueryInterface(__uuidof(IDataWriter), writer.put_void()); FAILED(hr))
        return fail("DataWriter", hr);
    std::vector<uint8_t> bytes = image.bgra;
    // The sum is done in signed arithmetic and held at zero, so a large negative change cannot
    // wrap to a huge size. A change of -1 turns 336000 bytes into 335999; a positive change
    // appends zero bytes.
    bytes.resize(size_t(std::max<ptrdiff_t>(0, ptrdiff_t(bytes.size()) + hand.byte_change)));
    if (HRESULT hr = writer->WriteBytes(static_cast<UINT32>(bytes.size()), bytes.data()); FAILED(hr))
        return fail("WriteBytes", hr);
    Ptr<IBuffer> buffer;
    if (HRESULT hr = writer->DetachBuffer(buffer.put()); FAILED(hr)) return fail("DetachBuffer", hr);
    Ptr<ISoftwareBitmapStatics> bitmaps;
    if (HRESULT hr = factory(kSoftwareBitmapClass, bitmaps); FAILED(hr)) return fail("SoftwareBitmap", hr);
    Ptr<ISoftwareBitmap> bitmap;
    if (HRESULT hr = bitmaps->CreateCopyWithAlphaFromBuffer(buffer.get(), hand.format, image.width + hand.width_change,
                                                            image.height, hand.alpha, bitmap.put());
        FAILED(hr))
        return fail("CreateCopyWithAlphaFromBuffer", hr);

    Ptr<IAsyncOperationOfOcrResult> operation;
    if (HRESULT hr = engine->RecognizeAsync(bitmap.get(), operation.put()); FAILED(hr))
        return fail("RecognizeAsync", hr);
    Ptr<IAsyncInfo> info;
    EXPECT_EQ(operation->QueryInterface(__uuidof(IAsyncInfo), info.put_void()), S_OK);
    // Read before a handler is set, so a test can tell an operation that was complete on return
    // from one still running.
    info->get_Status(&run.status_on_return);
    auto* handler = new Handler;
    // The result is kept rather than returned at once, so that the handler's reference is released
    // on the failing path as well.
    HRESULT put = operation->put_Completed(handler);
    if (hand.while_running) hand.while_running(info.get());
    bool signalled = handler->wait();
    // The handler's values are copied out before Release, which may delete it.
    run.handler_thread = handler->thread();
    run.handler_calls = handler->calls();
    AsyncStatus status = handler->status();
    handler->Release();
    if (FAILED(put)) return fail("put_Completed", put);
    // E_ABORT is this function's own mark for a wait that ran out, not a code from the operation.
    if (!signalled) return fail("wait", E_ABORT);
    // The operation started but did not end well. Its error code becomes the outcome, and
    // GetResults has to answer with that same code.
    if (status != AsyncStatus::Completed) {
        HRESULT code = S_OK;
        info->get_ErrorCode(&code);
        Ptr<IOcrResult> none;
        EXPECT_EQ(operation->GetResults(none.put()), code);
        return fail("Recognition", code);
    }
    Ptr<IOcrResult> result;
    if (HRESULT hr = operation->GetResults(result.put()); FAILED(hr)) return fail("GetResults", hr);
    Ptr<IVectorViewOfOcrLine> lines;
    if (HRESULT hr = result->get_Lines(lines.put()); FAILED(hr)) return fail("Lines", hr);
    UINT32 count = 0;
    if (HRESULT hr = lines->get_Size(&count); FAILED(hr)) return fail("Size", hr);
    // Lines are added one by one as they are read, so a failure at index 1 leaves the text of
    // index 0 in the outcome.
    for (UINT32 i = 0; i < count; ++i) {
        Ptr<IOcrLine> line;
        if (HRESULT hr = lines->GetAt(i, line.put()); FAILED(hr)) return fail("GetAt", hr);
        HString text;
        if (HRESULT hr = line->get_Text(text.put()); FAILED(hr)) return fail("Text", hr);
        run.lines.push_back(text.text());
    }
    Ptr<ILanguage> language;
    // The language comes from the engine, not from the requested tag, and the two can differ:
    // asking for en gives en-US.
    if (HRESULT hr = engine->get_RecognizerLanguage(language.put()); FAILED(hr)) return fail("RecognizerLanguage", hr);
    HString tag_text, native;
    language->get_LanguageTag(tag_text.put());
    run.recognizer_tag = tag_text.text();
    if (HRESULT hr = language->get_NativeName(native.put()); FAILED(hr)) return fail("NativeName", hr);
    run.native_name = native.text();
    return run;
}

// Each test in the multithreaded apartment, as the program's recognition runs.
class OcrBed : public ::testing::Test {
protected:
    // S_OK is required, not just success: S_FALSE would mean that the thread was already in the
    // apartment. TearDown leaves it again, so the next test starts afresh.
    void SetUp() override { ASSERT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK); }
    void TearDown() override { RoUninitialize(); }

    // Drawn at first use and shared by later calls. Its width of 600 is relied on elsewhere: the
    // width change of -600, the row of 600 * 4 bytes and the limits 599 and 600 are built on it.
    static const Image& screen_test() {
        static const Image image = render(600, 140, {L"SCREEN TEST"}, 64);
        return image;
    }
    static const Image& mixed() {
        static const Image image = render(900, 220, {L"Zelmot распознаёт текст", L"Hello from the test bed"}, 44);
        return image;
    }
    static const Image& two_lines() {
        static const Image image = render(700, 220, {L"SCREEN TEST", L"SECOND LINE"}, 56);
        return image;
    }
};

TEST_F(OcrBed, ReadsTheLinesOfARenderedImageOnAnotherThread) {
    struct Case {
        const char* name;
        Image image;
        std::wstring tag;
        std::vector<std::wstring> lines;
        std::wstring recognizer;
        std::wstring native;
    };
    // Rows give the image, the tag, the expected lines, then the tag and native name of the engine
    // that should have read them. An empty tag selects the profile path.
    const Case cases[] = {
        {"English", screen_test(), L"en-US", {L"SCREEN TEST"}, L"en-US", L"English"},
        {"Russian", render(900, 140, {L"Привет, мир! Скриншот"}, 56), L"ru-RU", {L"Привет, мир! Скриншот"}, L"ru-RU",
         L"русский"},
        // The language alone finds the installed recognizer of it.
        {"language only", two_lines(), L"en", {L"SCREEN TEST", L"SECOND LINE"}, L"en-US", L"English"},
        // The profile lists Russian, then English: both are read, the first names the engine.
        {"profile", mixed(), L"", {L"Zelmot распознаёт текст", L"Hello from the test bed"}, L"ru-RU", L"русский"},
        // Russian text holds Latin words, which the Russian recognizer reads as such.
        {"Russian with Latin", mixed(), L"ru-RU", {L"Zelmot распознаёт текст", L"Hello from the test bed"}, L"ru-RU",
         L"русский"},
        {"no text", render(300, 100, {}, 40), L"en-US", {}, L"en-US", L"English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = recognize(c.image, c.tag);
        // Asserted, not expected: after a failed step the remaining fields hold defaults, and
        // comparing them would add noise.
        ASSERT_EQ(run.failed_at, "") << hex(run.hr);
        EXPECT_EQ(run.lines, c.lines);
        EXPECT_EQ(run.recognizer_tag, c.recognizer);
        EXPECT_EQ(run.native_name, c.native);
        EXPECT_EQ(run.max_dimension, 10000u);
        EXPECT_EQ(run.handler_calls, 1);
        // With no completion mode set, the handler is expected on a thread other than the one that
        // started the recognition.
        EXPECT_NE(run.handler_thread, GetCurrentThreadId());
    }
}

TEST_F(OcrBed, EveryObjectIsReleasedAfterARecognition) {
    // The recognition also gets the module loaded. Its interface pointers are locals of recognize,
    // released by the time it returns.
    ASSERT_EQ(recognize(screen_test(), L"en-US").failed_at, "");
    // Looks the module up without loading it or adding a reference, so the test does not itself
    // keep it in memory.
    HMODULE module = GetModuleHandleW(L"zelmot_ocr_bed.dll");
    ASSERT_NE(module, nullptr);
    auto can_unload = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(can_unload, nullptr);
    // The operation's thread lets go of it just after calling the handler.
    HRESULT hr = S_FALSE;
    // DllCanUnloadNow answers S_FALSE while objects are alive. Polling up to 500 times at 10 ms
    // allows about 5 seconds for the last release before the test fails.
    for (int i = 0; i < 500 && hr != S_OK; ++i) {
        hr = can_unload();
        if (hr != S_OK) Sleep(10);
    }
    EXPECT_EQ(hr, S_OK);
}

TEST_F(OcrBed, ChecksWhatItIsHanded) {
    struct Case {
        const char* name;
        Hand hand;
        HRESULT hr;
    };
    // Rows change one aspect of a good call at a time, so the expected code can be traced to that
    // aspect. Both too few and too many bytes are refused: the size must match exactly.
    const Case cases[] = {
        {"Rgba8", {BitmapPixelFormat_Rgba8}, kUnsupportedPixelFormat},
        {"Gray8", {BitmapPixelFormat_Gray8}, kUnsupportedPixelFormat},
        {"premultiplied", {BitmapPixelFormat_Bgra8, BitmapAlphaMode_Premultiplied}, E_INVALIDARG},
        {"straight", {BitmapPixelFormat_Bgra8, BitmapAlphaMode_Straight}, E_INVALIDARG},
        {"a byte short", {.byte_change = -1}, kBounds},
        {"a byte over", {.byte_change = 1}, kBounds},
        {"a row short", {.byte_change = -600 * 4}, kBounds},
        {"wider than its bytes", {.width_change = 1}, kBounds},
        {"no width", {.width_change = -600}, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        Outcome run = recognize(screen_test(), L"en-US", c.hand);
        EXPECT_EQ(run.failed_at, "CreateCopyWithAlphaFromBuffer") << c.name;
        EXPECT_EQ(run.hr, c.hr) << c.name << ": " << hex(run.hr);
    }
    {
        // The image is 600 wide, one over this limit. The bitmap can still be created; it is
        // RecognizeAsync that refuses it.
        ScopedEnv limit("ZELMOT_OCR_BED_MAX_DIMENSION", "599");
        Outcome run = recognize(screen_test(), L"en-US");
        EXPECT_EQ(run.failed_at, "RecognizeAsync");
        EXPECT_EQ(run.hr, E_INVALIDARG);
    }
    {
        // The limit is inclusive: 600 passes at 600, and the engine reports the configured value
        // as its maximum.
        ScopedEnv limit("ZELMOT_OCR_BED_MAX_DIMENSION", "600");
        Outcome run = recognize(screen_test(), L"en-US");
        EXPECT_EQ(run.failed_at, "") << hex(run.hr);
        EXPECT_EQ(run.max_dimension, 600u);
    }
    // Malformed tags are refused when the language is created, before support for them is asked
    // about.
    for (const wchar_t* tag : {L"en_US", L"-", L"e", L"en-US-"}) {
        Outcome run = recognize(screen_test(), tag);
        EXPECT_EQ(run.failed_at, "Language");
        EXPECT_EQ(run.hr, E_INVALIDARG) << hex(run.hr);
    }
}

TEST_F(OcrBed, LanguagesAreThoseTheBedInstalls) {
    struct Case {
        const char* installed;  // nullptr: the bed's default
        const char* profile;
        std::wstring tag;
        std::string failed_at;
        std::wstring recognizer;
    };
    // Support goes by language, so en-GB serves a request for en-US and names itself en-GB. In a
    // profile, de-DE is passed over in favour of en-US; a profile with nothing installed gives no
    // engine.
    const Case cases[] = {
        {nullptr, nullptr, L"de-DE", "IsLanguageSupported", L""},
        {"en-US", nullptr, L"ru-RU", "IsLanguageSupported", L""},
        {"en-GB", nullptr, L"en-US", "", L"en-GB"},
        {nullptr, "de-DE,en-US", L"", "", L"en-US"},
        {nullptr, "de-DE", L"", "TryCreateFromUserProfileLanguages", L""},
        {"en-US", "ru-RU", L"", "TryCreateFromUserProfileLanguages", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.installed ? c.installed : "-") << " / " << (c.profile ? c.profile : "-"));
        ScopedEnv installed("ZELMOT_OCR_BED_LANGUAGES",
                            c.installed ? std::optional<std::filesystem::path>(c.installed) : std::nullopt);
        ScopedEnv profile("ZELMOT_OCR_BED_PROFILE",
                          c.profile ? std::optional<std::filesystem::path>(c.profile) : std::nullopt);
        Outcome run = recognize(screen_test(), c.tag);
        EXPECT_EQ(run.failed_at, c.failed_at);
        if (c.failed_at.empty()) {
            EXPECT_EQ(run.recognizer_tag, c.recognizer);
            EXPECT_EQ(run.lines, std::vector<std::wstring>{L"SCREEN TEST"});
        } else {
            // The two refusals differ in kind: an unsupported language is recorded as S_FALSE,
            // while a profile without a match is a successful call with a null engine, hence S_OK.
            EXPECT_EQ(run.hr, c.failed_at == "IsLanguageSupported" ? S_FALSE : S_OK) << hex(run.hr);
        }
    }
}

TEST_F(OcrBed, EachStepFailsOnRequest) {
    struct Case {
        const char* plan;
        std::wstring tag;
        std::string failed_at;
        HRESULT hr;
    };
    // Codes differ from row to row, so a failure from the wrong step would show. A step with
    // "=null" succeeds without an engine, and a bare step name fails with E_FAIL. NextLine
    // surfaces as GetAt, the call that fetches a line.
    const Case cases[] = {
        {"Language=0x80FE0001", L"en-US", "Language", HRESULT(0x80FE0001)},
        {"IsLanguageSupported=0x80FE0002", L"en-US", "IsLanguageSupported", HRESULT(0x80FE0002)},
        {"TryCreateFromLanguage=0x80FE0003", L"en-US", "TryCreateFromLanguage", HRESULT(0x80FE0003)},
        {"TryCreateFromLanguage=null", L"en-US", "TryCreateFromLanguage", S_OK},
        {"TryCreateFromUserProfileLanguages=0x80FE0004", L"", "TryCreateFromUserProfileLanguages", HRESULT(0x80FE0004)},
        {"TryCreateFromUserProfileLanguages=null", L"", "TryCreateFromUserProfileLanguages", S_OK},
        {"MaxImageDimension=0x80FE0005", L"en-US", "MaxImageDimension", HRESULT(0x80FE0005)},
        {"DataWriter=0x80FE0006", L"en-US", "DataWriter", HRESULT(0x80FE0006)},
        {"WriteBytes=0x80FE0007", L"en-US", "WriteBytes", HRESULT(0x80FE0007)},
        {"DetachBuffer=0x80FE0008", L"en-US", "DetachBuffer", HRESULT(0x80FE0008)},
        {"CreateCopyWithAlphaFromBuffer=0x80FE0009", L"en-US", "CreateCopyWithAlphaFromBuffer", HRESULT(0x80FE0009)},
        {"RecognizeAsync=0x80FE000A", L"en-US", "RecognizeAsync", HRESULT(0x80FE000A)},
        {"Recognition=0x80FE000B", L"en-US", "Recognition", HRESULT(0x80FE000B)},
        {"Lines=0x80FE000C", L"en-US", "Lines", HRESULT(0x80FE000C)},
        {"Text=0x80FE000D", L"en-US", "Text", HRESULT(0x80FE000D)},
        {"NextLine=0x80FE000E", L"en-US", "GetAt", HRESULT(0x80FE000E)},
        {"RecognizerLanguage=0x80FE000F", L"en-US", "RecognizerLanguage", HRESULT(0x80FE000F)},
        {"NativeName=0x80FE0010", L"en-US", "NativeName", HRESULT(0x80FE0010)},
        {"Text", L"en-US", "Text", E_FAIL},
    };
    for (const Case& c : cases) {
        ScopedEnv plan("ZELMOT_OCR_BED_FAIL", c.plan);
        // Two lines are needed: NextLine lets the first through and fails on the second, so a
        // one-line image would not reach it.
        Outcome run = recognize(two_lines(), c.tag);
        EXPECT_EQ(run.failed_at, c.failed_at) << c.plan;
        EXPECT_EQ(run.hr, c.hr) << c.plan << ": " << hex(run.hr);
        if (c.failed_at == "GetAt") {
            EXPECT_EQ(run.lines, std::vector<std::wstring>{L"SCREEN TEST"});
        }
    }
}

TEST_F(OcrBed, CompletesBeforeTheHandlerIsSetOnRequest) {
    {
        ScopedEnv mode("ZELMOT_OCR_BED_COMPLETE", "before-handler");
        Outcome run = recognize(screen_test(), L"en-US");
        ASSERT_EQ(run.failed_at, "") << hex(run.hr);
        EXPECT_EQ(run.status_on_return, AsyncStatus::Completed);
        // Already complete: setting the handler calls it at once, on the caller's thread.
        EXPECT_EQ(run.handler_thread, GetCurrentThreadId());
        EXPECT_EQ(run.handler_calls, 1);
        EXPECT_EQ(run.lines, std::vector<std::wstring>{L"SCREEN TEST"});
    }
    {
        ScopedEnv mode("ZELMOT_OCR_BED_COMPLETE", "after-handler");
        Outcome run = recognize(screen_test(), L"en-US");
        ASSERT_EQ(run.failed_at, "") << hex(run.hr);
        EXPECT_EQ(run.status_on_return, AsyncStatus::Started);
        EXPECT_NE(run.handler_thread, GetCurrentThreadId());
        EXPECT_EQ(run.handler_calls, 1);
    }
}

TEST_F(OcrBed, AHeldRecognitionWaitsForItsFile) {
    zelmot::test::TempDir dir;
    const std::filesystem::path release = dir.path() / "release";
    ScopedEnv hold("ZELMOT_OCR_BED_HOLD", release);
    // Both start as Completed, so the checks for Started fail if the callback is not run.
    AsyncStatus held = AsyncStatus::Completed, still = AsyncStatus::Completed;
    Hand hand;
    // Looks twice, half a second apart, then creates the file that lets the recognition go on.
    // Without that file the wait in recognize would run to its time limit.
    hand.while_running = [&](IAsyncInfo* info) {
        info->get_Status(&held);
        Sleep(500);  // a recognition that did not wait would be done by now
        info->get_Status(&still);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the waiting begins.
        std::ofstream(release).put('1');
    };
    Outcome run = recognize(screen_test(), L"en-US", hand);
    EXPECT_EQ(held, AsyncStatus::Started);
    EXPECT_EQ(still, AsyncStatus::Started);
    ASSERT_EQ(run.failed_at, "") << hex(run.hr);
    EXPECT_EQ(run.lines, std::vector<std::wstring>{L"SCREEN TEST"});
}

TEST_F(OcrBed, SwitchedOffOrMisconfiguredItActivatesNothing) {
    struct Case {
        const char* variable;
        const char* value;
        HRESULT hr;
    };
    // Bad settings are reported at activation, so a misspelt step or mode stops a run at once
    // instead of being ignored.
    const Case cases[] = {
        {"ZELMOT_OCR_BED", "off", kClassNotRegistered},  // as plain Wine answers
        {"ZELMOT_OCR_BED_FAIL", "Txt", E_INVALIDARG},
        {"ZELMOT_OCR_BED_LANGUAGES", "en_US", E_INVALIDARG},
        {"ZELMOT_OCR_BED_COMPLETE", "soon", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        ScopedEnv set(c.variable, c.value);
        for (const wchar_t* id : {kOcrEngineClass, kLanguageClass, kSoftwareBitmapClass, kDataWriterClass}) {
            // IActivationFactory is common to activation factories, so one pointer type serves all
            // four classes.
            Ptr<IActivationFactory> any;
            EXPECT_EQ(factory(id, any), c.hr) << c.variable << "=" << c.value;
        }
    }
}

TEST_F(OcrBed, WithoutItsServiceTheOperationFails) {
    ScopedEnv port("ZELMOT_OCR_BED_PORT", "1");
    // The operation starts normally. The refused connection appears later, as the operation's
    // error code, so the failing step is Recognition and not RecognizeAsync.
    Outcome run = recognize(screen_test(), L"en-US");
    EXPECT_EQ(run.failed_at, "Recognition");
    EXPECT_EQ(run.hr, kConnectionRefused) << hex(run.hr);
}

TEST_F(OcrBed, RefusesAThreadOutsideTheApartment) {
    HRESULT hr = S_OK;
    // The new thread does not call RoInitialize; the fixture did so for its own thread alone. The
    // join ends the thread before hr is read.
    std::thread([&] {
        Ptr<IOcrEngineStatics> engines;
        hr = factory(kOcrEngineClass, engines);
    }).join();
    EXPECT_TRUE(FAILED(hr)) << hex(hr);
}

}  // namespace
