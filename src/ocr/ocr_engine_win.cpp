// The recognizer's runtime interface on the Windows Runtime: classes activated by name,
// the recognition awaited through a completion handler, texts converted at the boundary.
#include "ocr/ocr_engine_win.h"

#include <atomic>
#include <utility>

#include "base/text_encoding.h"
#include "base/unique_handles_win.h"
#include "ocr/ocr_engine.h"
#include "ocr/winrt_ocr_api_win.h"

namespace zelmot {

namespace {

using namespace winrt;

// Wraps the recognizer's COM-style calls in a runtime object that recognize_text creates on the
// stack and passes, with the image, to recognize_with_runtime. The steps share the object's
// pointers, so order matters: enter comes first, a language or profile step obtains the statics
// and the engine, hand_over makes the bitmap, recognize turns engine and bitmap into a result, and
// next_line walks that result's lines. leave drops all these pointers before closing the
// apartment. Failed steps give the HRESULT as an unsigned number, while a missing engine is a
// plain false.
constexpr int kLocaleNameCapacity = 85;  // LOCALE_NAME_MAX_LENGTH
constexpr HRESULT kCancelled = HRESULT(0x800704C7);  // HRESULT of ERROR_CANCELLED

// The bits are kept and only the sign is lost: E_FAIL arrives as 0x80004005.
std::unexpected<uint32_t> failure(HRESULT code) { return std::unexpected(uint32_t(code)); }

struct DeleteStringCall {
    bool operator()(HSTRING text) const noexcept { return SUCCEEDED(WindowsDeleteString(text)); }
};
// An HSTRING, deleted with its owner.
using UniqueHString = Unique<owner_traits::NullEmpty<HSTRING, DeleteStringCall>>;

// An empty text gives a null HSTRING with a success code, because null is the runtime's empty
// string. Only the HRESULT tells failure, never the handle.
HRESULT assign(UniqueHString& string, std::wstring_view text) {
    return WindowsCreateString(text.data(), UINT32(text.size()), string.put());
}

// Unpaired surrogates become U+FFFD.
std::string utf8_of(const UniqueHString& string) {
    // The length comes from the string itself, so embedded null characters survive; a null handle
    // reads as length 0.
    UINT32 length = 0;
    const wchar_t* text = WindowsGetStringRawBuffer(string.get(), &length);
    return utf16_to_utf8_lossy(std::wstring_view(text, length));
}

template <typename Factory>
HRESULT get_factory(const wchar_t* class_id, UniqueCom<Factory>& factory) {
    UniqueHString id;
    if (HRESULT hr = assign(id, class_id); FAILED(hr)) return hr;
    return RoGetActivationFactory(id.get(), __uuidof(Factory), factory.put_void());
}

// Signals an event when the recognition completes, on whatever thread that happens (also
// at once, inside put_Completed, when it completed before the handler was set). Counted by
// reference: the operation may release it after the wait is over.
class CompletionHandler final : public IAsyncOperationCompletedHandlerOfOcrResult, public IAgileObject {
public:
    // The new object starts with one reference, which `handler` takes over without an AddRef. The
    // event is manual-reset and starts unsignaled, so once set it stays set, even if that happens
    // before anyone waits.
    static HRESULT create(UniqueCom<CompletionHandler>& handler) {
        UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event) return HRESULT_FROM_WIN32(GetLastError());
        handler = UniqueCom<CompletionHandler>(new CompletionHandler(std::move(event)));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // Both bases derive from IUnknown, so a direct cast to it would be ambiguous. Going
        // through the handler interface also gives the same IUnknown pointer on every query, as
        // COM identity requires.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IAsyncOperationCompletedHandlerOfOcrResult)) {
            *object = static_cast<IAsyncOperationCompletedHandlerOfOcrResult*>(this);
        } else if (iid == __uuidof(IAgileObject)) {
            *object = static_cast<IAgileObject*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // The caller receives a reference of its own and must release it.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone by the return.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationOfOcrResult*, AsyncStatus status) override {
        // The status is stored before the event is set; in the other order the woken thread could
        // still read Started.
        status_.store(status);
        SetEvent(event_.get());
        return S_OK;
    }

    void wait() const { WaitForSingleObject(event_.get(), INFINITE); }
    AsyncStatus status() const { return status_.load(); }

private:
    explicit CompletionHandler(UniqueHandle event) : event_(std::move(event)) {}
    // Private, so that the object can't live on the stack or be deleted from outside: only Release
    // ends it.
    ~CompletionHandler() = default;

    std::atomic<ULONG> references_{1};
    std::atomic<AsyncStatus> status_{AsyncStatus::Started};
    UniqueHandle event_;
};

class WinRtOcrRuntime final : public OcrRuntime {
public:
    RuntimeResult<void> enter() override {
        // In a multithreaded apartment the thread may block in recognize without pumping messages.
        // A thread already in a single-threaded apartment gets a failure here. Any success,
        // S_FALSE included, needs one matching RoUninitialize.
        if (HRESULT hr = RoInitialize(RO_INIT_MULTITHREADED); FAILED(hr)) return failure(hr);
        return {};
    }

    void leave() override {
        // The interfaces must be released while the apartment still exists. The members' own
        // destructors run after RoUninitialize and then find nothing left to release.
        lines_.reset();
        result_.reset();
        bitmap_.reset();
        engine_.reset();
        language_.reset();
        statics_.reset();
        RoUninitialize();
    }

    std::string user_locale_name() override {
        wchar_t name[kLocaleNameCapacity] = {};
        const int length = GetUserDefaultLocaleName(name, kLocaleNameCapacity);
        if (length <= 0) return {};
        // The returned length counts the terminating null: "ru-RU" gives 6, of which 5 characters
        // are kept.
        return utf16_to_utf8_lossy(std::wstring_view(name, size_t(length - 1)));
    }

    // Besides answering, this leaves behind the language and statics that
    // create_engine_for_language uses unchecked, so it must have returned true before that call.
    // Every failure on the way counts as unsupported.
    bool is_language_supported(std::string_view tag) override {
        language_.reset();
        UniqueCom<ILanguageFactory> languages;
        if (FAILED(get_factory(kLanguageClass, languages))) return false;
        UniqueHString text;
        if (FAILED(assign(text, utf8_to_utf16_lossy(tag)))) return false;
        if (FAILED(languages->CreateLanguage(text.get(), language_.put())) || !language_) return false;
        if (FAILED(engine_statics())) return false;
        boolean supported = false;
        if (FAILED(statics_->IsLanguageSupported(language_.get(), &supported))) return false;
        return supported != 0;
    }

    RuntimeResult<bool> create_engine_for_language() override {
        if (HRESULT hr = statics_->TryCreateFromLanguage(language_.get(), engine_.put()); FAILED(hr)) {
            return failure(hr);
        }
        // The call can succeed without giving an engine; that is false here, not an error.
        return bool(engine_);
    }

    RuntimeResult<bool> create_engine_from_profile_languages() override {
        if (HRESULT hr = engine_statics(); FAILED(hr)) return failure(hr);
        if (HRESULT hr = statics_->TryCreateFromUserProfileLanguages(engine_.put()); FAILED(hr)) {
            return failure(hr);
        }
        return bool(engine_);
    }

    RuntimeResult<uint32_t> max_image_dimension() override {
        UINT32 limit = 0;
        // Needs the statics, so one of the language or profile steps must have succeeded earlier.
        if (HRESULT hr = statics_->get_MaxImageDimension(&limit); FAILED(hr)) return failure(hr);
        return limit;
    }

    RuntimeResult<void> hand_over(std::span<const uint8_t> bgra, int32_t width, int32_t height) override {
        UniqueCom<IInspectable> instance;
        {
            UniqueHString id;
            if (HRESULT hr = assign(id, kDataWriterClass); FAILED(hr)) return failure(hr);
            if (HRESULT hr = RoActivateInstance(id.get(), instance.put()); FAILED(hr)) return failure(hr);
        }
        UniqueCom<IDataWriter> writer;
        // Activation gives only an IInspectable; the writer's methods need its own interface.
        if (HRESULT hr = instance->QueryInterface(IID_PPV_ARGS(writer.put())); FAILED(hr)) return failure(hr);
        // The caller checked that the byte count fits 32 bits.
        if (HRESULT hr = writer->WriteBytes(UINT32(bgra.size()), const_cast<BYTE*>(bgra.data())); FAILED(hr)) {
            return failure(hr);
        }
        UniqueCom<IBuffer> buffer;
        if (HRESULT hr = writer->DetachBuffer(buffer.put()); FAILED(hr)) return failure(hr);
        UniqueCom<ISoftwareBitmapStatics> bitmaps;
        if (HRESULT hr = get_factory(kSoftwareBitmapClass, bitmaps); FAILED(hr)) return failure(hr);
        // The pixels are copied into the bitmap, so neither the buffer nor `bgra` has to outlive
        // this call. Alpha is ignored.
        if (HRESULT hr = bitmaps->CreateCopyWithAlphaFromBuffer(buffer.get(), BitmapPixelFormat_Bgra8, width, height,
                                                                BitmapAlphaMode_Ignore, bitmap_.put());
            FAILED(hr)) {
            return failure(hr);
        }
        if (!bitmap_) return failure(E_POINTER);
        return {};
    }

    RuntimeResult<void> recognize() override {
        UniqueCom<IAsyncOperationOfOcrResult> operation;
        if (HRESULT hr = engine_->RecognizeAsync(bitmap_.get(), operation.put()); FAILED(hr)) return failure(hr);
        if (!operation) return failure(E_POINTER);
        UniqueCom<CompletionHandler> handler;
        if (HRESULT hr = CompletionHandler::create(handler); FAILED(hr)) return failure(hr);
        // Invoke may already run inside this call. The local reference keeps the handler and its
        // event alive through the wait, whatever the operation does with its own.
        if (HRESULT hr = operation->put_Completed(handler.get()); FAILED(hr)) return failure(hr);
        handler->wait();
        switch (handler->status()) {
        case AsyncStatus::Completed:
            break;
        case AsyncStatus::Canceled:
            return failure(kCancelled);
        default: {
            // The operation's own error code; GetResults gives it too where there is no
            // status interface.
            HRESULT code = E_FAIL;
            UniqueCom<IAsyncInfo> info;
            // The reported code is used only if it is itself a failure; a success code beside an
            // error status falls through to GetResults, and finally to E_FAIL.
            if (SUCCEEDED(operation->QueryInterface(IID_PPV_ARGS(info.put()))) &&
                SUCCEEDED(info->get_ErrorCode(&code)) && FAILED(code)) {
                return failure(code);
            }
            UniqueCom<IOcrResult> ignored;
            code = operation->GetResults(ignored.put());
            return failure(FAILED(code) ? code : E_FAIL);
        }
        }
        if (HRESULT hr = operation->GetResults(result_.put()); FAILED(hr)) return failure(hr);
        if (!result_) return failure(E_POINTER);
        return {};
    }

    // The first call fetches the list and its size; later calls step through it. An empty optional
    // means the end, an error a line whose text could not be read.
    RuntimeResult<std::optional<std::string>> next_line() override {
        if (!lines_) {
            if (HRESULT hr = result_->get_Lines(lines_.put()); FAILED(hr)) return failure(hr);
            if (!lines_) return failure(E_POINTER);
            // A list whose size cannot be read ends at once.
            if (FAILED(lines_->get_Size(&line_count_))) line_count_ = 0;
        }
        if (next_line_ >= line_count_) return std::nullopt;
        UniqueCom<IOcrLine> line;
        if (FAILED(lines_->GetAt(next_line_, line.put())) || !line) {
            // If GetAt fails at index 3 of 10, the count becomes 3, so later calls also report the
            // end.
            line_count_ = next_line_;  // the list ends where stepping failed
            return std::nullopt;
        }
        // Advanced before the text is read, so a call after a text failure goes on to the
        // following line.
        ++next_line_;
        UniqueHString text;
        if (HRESULT hr = line->get_Text(text.put()); FAILED(hr)) return failure(hr);
        return utf8_of(text);
    }

    RuntimeResult<std::string> recognizer_language_name() override {
        UniqueCom<ILanguage> language;
        if (HRESULT hr = engine_->get_RecognizerLanguage(language.put()); FAILED(hr)) return failure(hr);
        if (!language) return failure(E_POINTER);
        UniqueHString name;
        if (HRESULT hr = language->get_NativeName(name.put()); FAILED(hr)) return failure(hr);
        return utf8_of(name);
    }

private:
    // Fetched once and then reused by both ways of creating an engine.
    HRESULT engine_statics() {
        if (statics_) return S_OK;
        return get_factory(kOcrEngineClass, statics_);
    }

    UniqueCom<IOcrEngineStatics> statics_;
    UniqueCom<ILanguage> language_;
    UniqueCom<IOcrEngine> engine_;
    UniqueCom<ISoftwareBitmap> bitmap_;
    UniqueCom<IOcrResult> result_;
    UniqueCom<IVectorViewOfOcrLine> lines_;
    UINT32 line_count_ = 0;
    UINT32 next_line_ = 0;
};

}  // namespace

OcrOutcome recognize_text(RgbaBitmap image, std::string_view tag) {
    // A new runtime for each call, so the line position starts at 0 and no engine or bitmap
    // carries over.
    WinRtOcrRuntime runtime;
    return recognize_with_runtime(runtime, std::move(image), tag);
}

}  // namespace zelmot
