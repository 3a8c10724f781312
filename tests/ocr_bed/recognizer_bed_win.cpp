// The test bed's text recognizer: a WinRT component registered in the bed's Wine prefix under
// the class ids of Windows.Media.Ocr.OcrEngine, Windows.Globalization.Language,
// Windows.Graphics.Imaging.SoftwareBitmap and Windows.Storage.Streams.DataWriter, with the
// binary interfaces of src/ocr/winrt_ocr_api_win.h. The program activates and calls it as it
// would the system's classes; it checks what it is handed, passes the pixels to the host's
// tesseract (recognizer_client_win.cpp) and answers the lines. The environment steers it
// (recognizer_bed_plan.h), read afresh on every call.
//
// [SECTION] Settings and checks
// [SECTION] Runtime objects
// [SECTION] Language
// [SECTION] DataWriter and its buffer
// [SECTION] SoftwareBitmap
// [SECTION] Results
// [SECTION] The recognition operation
// [SECTION] OcrEngine
// [SECTION] Exports

#include <windows.h>

#include <atomic>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/text_encoding.h"
#include "base/unique_handles_win.h"
#include "ocr/winrt_ocr_api_win.h"
#include "ocr_bed/recognizer_bed_plan.h"
#include "ocr_bed/recognizer_client_win.h"

using namespace zelmot::winrt;
using ABI::Windows::Storage::Streams::IBuffer;

namespace zelmot::ocr_bed {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] Settings and checks
//-----------------------------------------------------------------------------

constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);  // REGDB_E_CLASSNOTREG
constexpr HRESULT kUnsupportedPixelFormat = static_cast<HRESULT>(0x88982F80);  // WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT
// Answered for an index past the end of a line list, and for a pixel buffer whose length does not
// match the bitmap's size.
constexpr HRESULT kBounds = static_cast<HRESULT>(0x8000000B);                  // E_BOUNDS
// Answered by an operation that has been closed, and by GetResults while no result exists, that is
// before completion or after a cancellation.
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);       // E_ILLEGAL_METHOD_CALL
constexpr HRESULT kIllegalStateChange = static_cast<HRESULT>(0x8000000D);      // E_ILLEGAL_STATE_CHANGE
constexpr HRESULT kIllegalDelegateAssignment = static_cast<HRESULT>(0x80000018);  // E_ILLEGAL_DELEGATE_ASSIGNMENT
constexpr DWORD kHandlerWaitMs = 60'000;  // "after-handler" gives up waiting and completes anyway
constexpr DWORD kHoldLimitMs = 120'000;   // a held recognition goes on by itself after this
// The hold limit is counted in sleeps of this length, so 120,000 / 20 gives at most 6,000 looks at
// the file; the real wait can run longer, as a sleep may overshoot.
constexpr DWORD kHoldPollMs = 20;

// Set once in DllMain. The recognition threads free this handle as they exit, which returns the
// module reference start_recognition took for them.
HMODULE g_module = nullptr;
// Counts every RuntimeObject in existence, factories included, so that DllCanUnloadNow can refuse
// while a caller still holds one.
std::atomic<long> g_live_objects{0};

// Returns the variable as UTF-8. An unset variable and an empty one both give an empty string,
// which the callers treat as "use the default".
std::string env_text(const wchar_t* name) {
    std::wstring value(64, L'\0');
    for (;;) {
        // On success the call returns the length without the terminator; when the buffer is too
        // small it returns the size needed with the terminator. A value of 64 characters gives 65
        // at first, the buffer grows to 65, and the second call returns 64, which fits. It loops
        // because the value may grow between two calls.
        DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return {};
        if (n < value.size()) {
            value.resize(n);
            return utf16_to_utf8_lossy(value);
        }
        value.resize(n);
    }
}

// One reading of the environment. begin_step hands out a copy, so a call that uses several fields
// sees values from the same reading even if the environment changes meanwhile.
struct Settings {
    FailPlan fail;
    std::vector<std::string> installed;
    std::vector<std::string> profile;
    uint32_t max_dimension = kDefaultMaxDimension;
    CompletionMode completion = CompletionMode::Natural;
    std::wstring hold;  // the recognition waits until this file exists
};

// A setting the stand-in cannot read fails the call that read it: a test with a typing
// error must not pass by running the step normally.
std::expected<Settings, HRESULT> read_settings() {
    Settings s;
    // Writes the complaint and makes the error in one step. The variables are checked in a fixed
    // order and the first bad one ends the reading, so only one complaint appears per call.
    auto refuse = [](const char* variable, const std::string& why) {
        complain(fmt::format("{}: {}", variable, why));
        return std::unexpected(E_INVALIDARG);
    };
    auto fail = parse_fail_plan(env_text(L"ZELMOT_OCR_BED_FAIL"));
    if (!fail) return refuse("ZELMOT_OCR_BED_FAIL", fail.error());
    s.fail = *fail;
    std::string installed = env_text(L"ZELMOT_OCR_BED_LANGUAGES");
    // An empty text selects the built-in list before parsing, so the defaults go through the same
    // parser as a list given by the test.
    auto languages = parse_tag_list(installed.empty() ? kDefaultLanguages : installed);
    if (!languages) return refuse("ZELMOT_OCR_BED_LANGUAGES", languages.error());
    s.installed = *languages;
    std::string profile_text = env_text(L"ZELMOT_OCR_BED_PROFILE");
    auto profile = parse_tag_list(profile_text.empty() ? kDefaultProfile : profile_text);
    if (!profile) return refuse("ZELMOT_OCR_BED_PROFILE", profile.error());
    s.profile = *profile;
    auto max = parse_max_dimension(env_text(L"ZELMOT_OCR_BED_MAX_DIMENSION"));
    if (!max) return refuse("ZELMOT_OCR_BED_MAX_DIMENSION", max.error());
    s.max_dimension = *max;
    auto completion = parse_completion_mode(env_text(L"ZELMOT_OCR_BED_COMPLETE"));
    if (!completion) return refuse("ZELMOT_OCR_BED_COMPLETE", completion.error());
    s.completion = *completion;
    // Not checked here: any text is taken as a path, and an empty one means that the recognition
    // does not wait. The text goes through UTF-8 and back because env_text answers UTF-8.
    s.hold = utf8_to_utf16_lossy(env_text(L"ZELMOT_OCR_BED_HOLD"));
    return s;
}

// Reads the settings for a step: fails with the settings' error or the step's planned one.
// `gives_null` reports a planned success without an object.
HRESULT begin_step(BedStep step, Settings* out = nullptr, bool* gives_null = nullptr) {
    // The whole environment is read even by steps that need no setting, so one malformed variable
    // fails every step that begins here, whatever the step is.
    auto settings = read_settings();
    if (!settings) return settings.error();
    // Filled before the plan is looked at, so the caller has valid settings even when the step is
    // then told to fail or to give null.
    if (out) *out = *settings;
    if (gives_null) *gives_null = false;
    const auto& failure = settings->fail[step];
    if (!failure) return S_OK;
    // Only a caller that passes `gives_null` can answer success without an object. For the other
    // steps such a plan falls through to the plan's HRESULT below.
    if (failure->gives_null && gives_null) {
        *gives_null = true;
        return S_OK;
    }
    return static_cast<HRESULT>(failure->hresult);
}

// The view points into the string's own buffer, so it must not outlive the HSTRING. A null HSTRING
// is the empty string in WinRT and gives an empty view.
std::wstring_view view(HSTRING s) {
    UINT32 length = 0;
    const wchar_t* text = WindowsGetStringRawBuffer(s, &length);
    return {text, length};
}

// The caller owns the string it gets and frees it with WindowsDeleteString. An empty text yields a
// null HSTRING together with S_OK, which is the valid form of an empty string.
HRESULT answer_string(std::wstring_view text, HSTRING* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), out);
}

HRESULT answer_string(std::string_view utf8, HSTRING* out) { return answer_string(utf8_to_utf16_lossy(utf8), out); }

//-----------------------------------------------------------------------------
// [SECTION] Runtime objects
//-----------------------------------------------------------------------------

// Asked of a SoftwareBitmap to find out whether it is one of ours (and so can be read).
constexpr GUID kBedBitmapIid = {0x6c1f0a52, 0x93d4, 0x4b8e, {0x9a, 0x61, 0x2e, 0x57, 0xd3, 0x0b, 0x8c, 0x14}};

// Reference counting, QueryInterface over the listed interfaces and IInspectable for each
// class; the first interface stands for IUnknown and IInspectable. Every object is agile.
template <typename First, typename... Rest>
class RuntimeObject : public First, public Rest... {
public:
    // Counting in the base constructor and destructor means that a new class derived from this one
    // is covered without code of its own.
    RuntimeObject() { ++g_live_objects; }
    RuntimeObject(const RuntimeObject&) = delete;
    RuntimeObject& operator=(const RuntimeObject&) = delete;
    // Virtual because Release deletes through this base: without it the members of the derived
    // class, such as pixels or event handles, would not be released.
    virtual ~RuntimeObject() { --g_live_objects; }

    // With several interfaces the object holds several IUnknown parts at different addresses. COM
    // compares IUnknown pointers to tell objects apart, so that request is answered through First
    // whichever interface it comes in on.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IAgileObject adds no methods to IUnknown, so the same pointer serves for it. Answering
        // it tells COM that the object may be called from any apartment without a proxy, which is
        // why the classes with changing state lock a mutex.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IInspectable) || iid == __uuidof(IAgileObject))
            *out = static_cast<IUnknown*>(static_cast<First*>(this));
        else if (iid == __uuidof(First))
            *out = static_cast<First*>(this);
        else
            (void)((iid == __uuidof(Rest) && (*out = static_cast<Rest*>(this), true)) || ...);
        // Gives a class the chance to answer an identifier outside the public list; such an
        // interface stays out of GetIids as well.
        if (!*out) *out = query_own(iid);
        if (!*out) return E_NOINTERFACE;
        // Counted only once a pointer has been found. The caller owns this reference and must
        // release it.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local: after `delete this` the member is gone, and after a
        // plain decrement another thread may already have changed it.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // The array comes from the COM task allocator because the caller frees it with CoTaskMemFree.
    // It lists the template's interfaces, not IUnknown, IInspectable or IAgileObject.
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
        if (!count || !iids) return E_POINTER;
        const IID list[] = {__uuidof(First), __uuidof(Rest)...};
        *iids = static_cast<IID*>(CoTaskMemAlloc(sizeof list));
        if (!*iids) return E_OUTOFMEMORY;
        std::copy(std::begin(list), std::end(list), *iids);
        *count = static_cast<ULONG>(std::size(list));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override { return answer_string(class_name(), name); }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
        if (!level) return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }

protected:
    virtual std::wstring_view class_name() const = 0;
    // Returns an unreferenced pointer or null; QueryInterface adds the reference. The pointer must
    // already have the exact interface type the asker will read from the void pointer.
    virtual void* query_own(REFIID) { return nullptr; }

private:
    // Starts at one, the creator's reference. A new object can therefore be given to a Ref or a
    // caller without another AddRef.
    std::atomic<ULONG> refs_{1};
};

template <typename T>
using Ref = UniqueCom<T>;

// Hands a reference to a caller's out-parameter.
template <typename I, typename T>
HRESULT give(Ref<T>& object, I** out) {
    // The reference moves to the caller with no change of the count and leaves `object` empty.
    // With a null out-pointer nothing is released from the Ref, so it still frees the object.
    if (!out) return E_POINTER;
    *out = static_cast<I*>(object.release());
    return S_OK;
}

template <typename T, typename... Args>
Ref<T> make(Args&&... args) {
    // A failed allocation gives an empty Ref instead of an exception, so callers test the result
    // and answer E_OUTOFMEMORY.
    return Ref<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// Expands to a whole braced block that returns, so it can stand as a method's body right after
// `override` or as its last statement. `what` must be a string literal, since it is joined to the
// rest of the message by the compiler.
#define BED_NOT_PROVIDED(what)                                                      \
    {                                                                               \
        complain(what " is not part of the stand-in: the program does not call it"); \
        return E_NOTIMPL;                                                           \
    }

//-----------------------------------------------------------------------------
// [SECTION] Language
//-----------------------------------------------------------------------------

class Language final : public RuntimeObject<ILanguage> {
public:
    // The tag is kept as it was given, in UTF-8, and get_LanguageTag answers it unchanged; the
    // names and the script are worked out from it on each call.
    explicit Language(std::string tag) : tag_(std::move(tag)) {}

    HRESULT STDMETHODCALLTYPE get_LanguageTag(HSTRING* value) override { return answer_string(tag_, value); }
    HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) override {
        return answer_string(display_name(tag_), value);
    }
    HRESULT STDMETHODCALLTYPE get_NativeName(HSTRING* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        // The out-parameter was cleared first, so a planned failure leaves the caller with a null
        // string and not with an old value.
        if (HRESULT hr = begin_step(BedStep::NativeName); FAILED(hr)) return hr;
        return answer_string(native_name(tag_), value);
    }
    HRESULT STDMETHODCALLTYPE get_Script(HSTRING* value) override {
        return answer_string(script_of(tag_), value);
    }

private:
    std::wstring_view class_name() const override { return kLanguageClass; }
    std::string tag_;
};

// One object serves both interfaces: activation hands out IActivationFactory, and the caller
// queries it for ILanguageFactory. The statics of the bitmap and engine factories are reached the
// same way.
class LanguageFactory final : public RuntimeObject<IActivationFactory, ILanguageFactory> {
public:
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
        if (instance) *instance = nullptr;
        BED_NOT_PROVIDED("Language's default constructor")
    }
    HRESULT STDMETHODCALLTYPE CreateLanguage(HSTRING language_tag, ILanguage** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        if (HRESULT hr = begin_step(BedStep::Language); FAILED(hr)) return hr;
        // The strict conversion refuses broken UTF-16. A lossy one would put replacement
        // characters in its place, and the check would then judge a text the caller did not pass.
        // Only the complaint uses the lossy form, since it must print whatever came.
        auto tag = utf16_to_utf8_strict(view(language_tag));
        if (!tag || !is_well_formed_tag(*tag)) {
            complain(fmt::format("«{}» is not a language tag", utf16_to_utf8_lossy(view(language_tag))));
            return E_INVALIDARG;
        }
        auto language = make<Language>(*tag);
        if (!language) return E_OUTOFMEMORY;
        return give(language, result);
    }

private:
    std::wstring_view class_name() const override { return kLanguageClass; }
};

// The tag of any ILanguage, ours or not.
std::expected<std::string, HRESULT> tag_of(ILanguage* language) {
    // Covers null for its callers, so IsLanguageSupported and TryCreateFromLanguage pass their
    // argument on unchecked and return this error.
    if (!language) return std::unexpected(E_POINTER);
    HSTRING tag = nullptr;
    if (HRESULT hr = language->get_LanguageTag(&tag); FAILED(hr)) return std::unexpected(hr);
    // The text is copied before the string is deleted, because the view points into the string's
    // buffer.
    std::string text = utf16_to_utf8_lossy(view(tag));
    WindowsDeleteString(tag);
    return text;
}

//-----------------------------------------------------------------------------
// [SECTION] DataWriter and its buffer
//-----------------------------------------------------------------------------

class ByteBuffer final : public RuntimeObject<IBuffer, IBufferByteAccess> {
public:
    // The length is read from the member after the bytes were moved into it, which works because
    // bytes_ is declared before length_; swapping the two declarations would read an unconstructed
    // vector.
    explicit ByteBuffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), length_(static_cast<UINT32>(bytes_.size())) {}

    HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) override {
        if (!value) return E_POINTER;
        *value = static_cast<UINT32>(bytes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Length(UINT32* value) override {
        if (!value) return E_POINTER;
        *value = length_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Length(UINT32 value) override {
        // The vector's size is the capacity and does not change. The length can be shortened and
        // raised again up to it: with 16 bytes, 10 and then 16 are accepted and 17 is refused.
        if (value > bytes_.size()) return E_INVALIDARG;
        length_ = value;
        return S_OK;
    }
    // The pointer is borrowed. It stays valid as long as the caller holds a reference to the
    // buffer, since the vector is not resized after construction.
    HRESULT STDMETHODCALLTYPE Buffer(BYTE** value) override {
        if (!value) return E_POINTER;
        *value = bytes_.data();
        return S_OK;
    }

private:
    std::wstring_view class_name() const override { return L"Windows.Storage.Streams.Buffer"; }
    std::vector<uint8_t> bytes_;
    UINT32 length_;
};

class DataWriter final : public RuntimeObject<IDataWriter> {
public:
    HRESULT STDMETHODCALLTYPE get_UnstoredBufferLength(UINT32* value) override {
        if (!value) return E_POINTER;
        // The object declares itself agile, so two threads may use one writer at the same time;
        // this lock covers the vector while an append may be moving it.
        std::lock_guard lock(mutex_);
        *value = static_cast<UINT32>(bytes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_UnicodeEncoding(UnicodeEncoding*) override BED_NOT_PROVIDED("UnicodeEncoding")
    HRESULT STDMETHODCALLTYPE put_UnicodeEncoding(UnicodeEncoding) override BED_NOT_PROVIDED("UnicodeEncoding")
    HRESULT STDMETHODCALLTYPE get_ByteOrder(ByteOrder*) override BED_NOT_PROVIDED("ByteOrder")
    HRESULT STDMETHODCALLTYPE put_ByteOrder(ByteOrder) override BED_NOT_PROVIDED("ByteOrder")
    HRESULT STDMETHODCALLTYPE WriteByte(BYTE) override BED_NOT_PROVIDED("WriteByte")
    HRESULT STDMETHODCALLTYPE WriteBytes(UINT32 length, BYTE* value) override {
        // A planned failure is answered before the bytes are touched, so the writer's content is
        // what it was before the call.
        if (HRESULT hr = begin_step(BedStep::WriteBytes); FAILED(hr)) return hr;
        // Null is accepted when the length is zero, as nothing is read then.
        if (length > 0 && !value) return E_POINTER;
        std::lock_guard lock(mutex_);
        // The buffer's length is 32-bit: more than that cannot be detached.
        if (uint64_t(bytes_.size()) + length > UINT32_MAX) return E_INVALIDARG;
        // An exception must not leave a COM method: the caller knows only HRESULTs and may be
        // built with another runtime.
        try {
            bytes_.insert(bytes_.end(), value, value + length);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteBuffer(IBuffer*) override BED_NOT_PROVIDED("WriteBuffer")
    HRESULT STDMETHODCALLTYPE WriteBufferRange(IBuffer*, UINT32, UINT32) override BED_NOT_PROVIDED("WriteBufferRange")
    HRESULT STDMETHODCALLTYPE WriteBoolean(boolean) override BED_NOT_PROVIDED("WriteBoolean")
    HRESULT STDMETHODCALLTYPE WriteGuid(GUID) override BED_NOT_PROVIDED("WriteGuid")
    HRESULT STDMETHODCALLTYPE WriteInt16(INT16) override BED_NOT_PROVIDED("WriteInt16")
    HRESULT STDMETHODCALLTYPE WriteInt32(INT32) override BED_NOT_PROVIDED("WriteInt32")
    HRESULT STDMETHODCALLTYPE WriteInt64(INT64) override BED_NOT_PROVIDED("WriteInt64")
    HRESULT STDMETHODCALLTYPE WriteUInt16(UINT16) override BED_NOT_PROVIDED("WriteUInt16")
    HRESULT STDMETHODCALLTYPE WriteUInt32(UINT32) override BED_NOT_PROVIDED("WriteUInt32")
    HRESULT STDMETHODCALLTYPE WriteUInt64(UINT64) override BED_NOT_PROVIDED("WriteUInt64")
    HRESULT STDMETHODCALLTYPE WriteSingle(FLOAT) override BED_NOT_PROVIDED("WriteSingle")
    HRESULT STDMETHODCALLTYPE WriteDouble(DOUBLE) override BED_NOT_PROVIDED("WriteDouble")
    HRESULT STDMETHODCALLTYPE WriteDateTime(DateTime) override BED_NOT_PROVIDED("WriteDateTime")
    HRESULT STDMETHODCALLTYPE WriteTimeSpan(TimeSpan) override BED_NOT_PROVIDED("WriteTimeSpan")
    HRESULT STDMETHODCALLTYPE WriteString(HSTRING, UINT32*) override BED_NOT_PROVIDED("WriteString")
    HRESULT STDMETHODCALLTYPE MeasureString(HSTRING, UINT32*) override BED_NOT_PROVIDED("MeasureString")
    HRESULT STDMETHODCALLTYPE StoreAsync(IInspectable**) override BED_NOT_PROVIDED("StoreAsync")
    HRESULT STDMETHODCALLTYPE FlushAsync(IInspectable**) override BED_NOT_PROVIDED("FlushAsync")
    HRESULT STDMETHODCALLTYPE DetachBuffer(IBuffer** buffer) override {
        if (!buffer) return E_POINTER;
        *buffer = nullptr;
        // Comes before the swap, so after a planned failure the written bytes are still in the
        // writer.
        if (HRESULT hr = begin_step(BedStep::DetachBuffer); FAILED(hr)) return hr;
        std::vector<uint8_t> bytes;
        {
            std::lock_guard lock(mutex_);
            // Takes all the bytes and leaves the writer empty, so later writes start a new buffer
            // and cannot alter the detached one. The lock is held only for the swap; the buffer
            // object is made outside it.
            bytes.swap(bytes_);
        }
        auto detached = make<ByteBuffer>(std::move(bytes));
        if (!detached) return E_OUTOFMEMORY;
        return give(detached, buffer);
    }

private:
    std::wstring_view class_name() const override { return kDataWriterClass; }
    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
};

// The one factory here whose ActivateInstance makes an object, since the program creates the
// writer with its default constructor; the other three answer E_NOTIMPL there.
class DataWriterFactory final : public RuntimeObject<IActivationFactory> {
public:
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
        if (!instance) return E_POINTER;
        *instance = nullptr;
        if (HRESULT hr = begin_step(BedStep::DataWriter); FAILED(hr)) return hr;
        // This Ref keeps its own reference and drops it on return, so the caller's reference is
        // added separately below.
        auto writer = make<DataWriter>();
        if (!writer) return E_OUTOFMEMORY;
        *instance = static_cast<IDataWriter*>(writer.get());
        (*instance)->AddRef();
        return S_OK;
    }

private:
    std::wstring_view class_name() const override { return kDataWriterClass; }
};

//-----------------------------------------------------------------------------
// [SECTION] SoftwareBitmap
//-----------------------------------------------------------------------------

class SoftwareBitmap final : public RuntimeObject<ISoftwareBitmap> {
public:
    // Takes the pixels as they are. The factory has checked that they are exactly width x height x
    // 4 bytes and that both sides are positive, and later code relies on this.
    SoftwareBitmap(INT32 width, INT32 height, std::vector<uint8_t> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}

    HRESULT STDMETHODCALLTYPE get_BitmapPixelFormat(BitmapPixelFormat* value) override {
        if (!value) return E_POINTER;
        *value = BitmapPixelFormat_Bgra8;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BitmapAlphaMode(BitmapAlphaMode* value) override {
        if (!value) return E_POINTER;
        *value = BitmapAlphaMode_Ignore;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_PixelWidth(INT32* value) override {
        if (!value) return E_POINTER;
        *value = width_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_PixelHeight(INT32* value) override {
        if (!value) return E_POINTER;
        *value = height_;
        return S_OK;
    }

    INT32 width() const { return width_; }
    INT32 height() const { return height_; }
    // A view into the bitmap's own memory, valid only while the bitmap lives; the recognition
    // operation holds a reference for that reason.
    std::span<const uint8_t> pixels() const { return pixels_; }

private:
    std::wstring_view class_name() const override { return kSoftwareBitmapClass; }
    // Lets RecognizeAsync recognise a bitmap made here. It answers an ISoftwareBitmap pointer, and
    // RecognizeAsync must read it as that type before casting down to the class; the two places
    // have to be changed together.
    void* query_own(REFIID iid) override {
        return iid == kBedBitmapIid ? static_cast<ISoftwareBitmap*>(this) : nullptr;
    }
    INT32 width_;
    INT32 height_;
    std::vector<uint8_t> pixels_;
};

class SoftwareBitmapFactory final : public RuntimeObject<IActivationFactory, ISoftwareBitmapStatics> {
public:
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
        if (instance) *instance = nullptr;
        BED_NOT_PROVIDED("SoftwareBitmap's default constructor")
    }
    HRESULT STDMETHODCALLTYPE Copy(ISoftwareBitmap*, ISoftwareBitmap**) override BED_NOT_PROVIDED("SoftwareBitmap.Copy")
    HRESULT STDMETHODCALLTYPE Convert(ISoftwareBitmap*, BitmapPixelFormat, ISoftwareBitmap**) override
        BED_NOT_PROVIDED("SoftwareBitmap.Convert")
    HRESULT STDMETHODCALLTYPE ConvertWithAlpha(ISoftwareBitmap*, BitmapPixelFormat, BitmapAlphaMode,
                                               ISoftwareBitmap**) override
        BED_NOT_PROVIDED("SoftwareBitmap.ConvertWithAlpha")
    HRESULT STDMETHODCALLTYPE CreateCopyFromBuffer(IBuffer*, BitmapPixelFormat, INT32, INT32, ISoftwareBitmap**) override
        BED_NOT_PROVIDED("CreateCopyFromBuffer (the program names the alpha mode)")

    HRESULT STDMETHODCALLTYPE CreateCopyWithAlphaFromBuffer(IBuffer* source, BitmapPixelFormat format, INT32 width,
                                                            INT32 height, BitmapAlphaMode alpha,
                                                            ISoftwareBitmap** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        // The planned failure goes ahead of the argument checks, so it is reported even when the
        // arguments are bad too.
        if (HRESULT hr = begin_step(BedStep::CreateCopyWithAlphaFromBuffer); FAILED(hr)) return hr;
        if (!source) return E_POINTER;
        if (format != BitmapPixelFormat_Bgra8) {
            complain(fmt::format("pixel format {} handed over, the program hands Bgra8 ({})", static_cast<int>(format),
                                 static_cast<int>(BitmapPixelFormat_Bgra8)));
            return kUnsupportedPixelFormat;
        }
        if (alpha != BitmapAlphaMode_Ignore) {
            complain(fmt::format("alpha mode {} handed over, the program hands Ignore ({})", static_cast<int>(alpha),
                                 static_cast<int>(BitmapAlphaMode_Ignore)));
            return E_INVALIDARG;
        }
        // Must come before the size is worked out: a negative side turned into an unsigned number
        // would become huge.
        if (width <= 0 || height <= 0) {
            complain(fmt::format("a bitmap of {} x {} pixels", width, height));
            return E_INVALIDARG;
        }
        UINT32 length = 0;
        if (HRESULT hr = source->get_Length(&length); FAILED(hr)) return hr;
        // Worked out in 64 bits, because 40,000 x 30,000 x 4 is 4,800,000,000 and would wrap in
        // 32. Even two sides of the largest INT32 stay just below 2^64.
        const uint64_t needed = uint64_t(width) * uint64_t(height) * 4;
        // The match must be exact, with rows that follow each other without padding. A bitmap of
        // 100 x 50 takes 20,000 bytes; 19,999 and 20,001 are both refused.
        if (length != needed) {
            complain(fmt::format("the buffer holds {} bytes, a Bgra8 bitmap of {} x {} takes {}", length, width,
                                 height, needed));
            return kBounds;
        }
        IBufferByteAccess* access = nullptr;
        // The bytes are reached through the interface and not by a cast to ByteBuffer, so a buffer
        // of another class works too if it offers IBufferByteAccess.
        if (HRESULT hr = source->QueryInterface(__uuidof(IBufferByteAccess), reinterpret_cast<void**>(&access));
            FAILED(hr))
            return hr;
        // Takes over the reference from QueryInterface, so each return below releases it.
        Ref<IBufferByteAccess> owned(access);
        BYTE* bytes = nullptr;
        if (HRESULT hr = access->Buffer(&bytes); FAILED(hr)) return hr;
        if (!bytes) return E_POINTER;
        std::vector<uint8_t> pixels;
        try {
            // The bitmap gets its own copy, so the caller may release or overwrite the buffer as
            // soon as this call returns.
            pixels.assign(bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        auto bitmap = make<SoftwareBitmap>(width, height, std::move(pixels));
        if (!bitmap) return E_OUTOFMEMORY;
        return give(bitmap, result);
    }

private:
    std::wstring_view class_name() const override { return kSoftwareBitmapClass; }
};

//-----------------------------------------------------------------------------
// [SECTION] Results
//-----------------------------------------------------------------------------

class OcrLine final : public RuntimeObject<IOcrLine> {
public:
    explicit OcrLine(std::wstring text) : text_(std::move(text)) {}

    HRESULT STDMETHODCALLTYPE get_Words(IInspectable** value) override {
        if (value) *value = nullptr;
        BED_NOT_PROVIDED("OcrLine.Words")
    }
    HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        // Read on each call, so a planned failure strikes when the text is fetched, after the line
        // itself was handed over successfully.
        if (HRESULT hr = begin_step(BedStep::Text); FAILED(hr)) return hr;
        return answer_string(std::wstring_view(text_), value);
    }

private:
    std::wstring_view class_name() const override { return L"Windows.Media.Ocr.OcrLine"; }
    std::wstring text_;
};

// A fixed list: the lines are not changed after construction, so the methods need no lock. The
// list holds one reference to each line, and callers get references of their own.
class OcrLines final : public RuntimeObject<IVectorViewOfOcrLine> {
public:
    explicit OcrLines(std::vector<Ref<OcrLine>> lines) : lines_(std::move(lines)) {}

    HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IOcrLine** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        // The step for following lines is skipped at index 0, so a planned failure strikes after
        // the first line has been read. It is also looked at before the bounds check, so an index
        // past the end can answer the planned error.
        if (index > 0)
            if (HRESULT hr = begin_step(BedStep::NextLine); FAILED(hr)) return hr;
        if (index >= lines_.size()) return kBounds;
        *item = lines_[index].get();
        (*item)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
        if (!size) return E_POINTER;
        *size = static_cast<UINT32>(lines_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IndexOf(IOcrLine* value, UINT32* index, boolean* found) override {
        if (!index || !found) return E_POINTER;
        *index = 0;
        *found = false;
        // Compares addresses, not texts. Two lines with the same text are different entries, and a
        // line from an earlier get_Lines call is not found, because each call makes new line
        // objects.
        for (UINT32 i = 0; i < lines_.size(); ++i) {
            if (static_cast<IOcrLine*>(lines_[i].get()) == value) {
                *index = i;
                *found = true;
                break;
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMany(UINT32 start, UINT32 capacity, IOcrLine** items, UINT32* actual) override {
        if (!actual || (capacity > 0 && !items)) return E_POINTER;
        *actual = 0;
        // A start equal to the size is allowed and gives zero items, which lets a caller read in
        // blocks until nothing comes.
        if (start > lines_.size()) return kBounds;
        for (UINT32 i = start; i < lines_.size() && *actual < capacity; ++i) {
            items[*actual] = lines_[i].get();
            // Each item carries a reference that the caller must release.
            items[*actual]->AddRef();
            ++*actual;
        }
        return S_OK;
    }

private:
    std::wstring_view class_name() const override {
        return L"Windows.Foundation.Collections.IVectorView`1<Windows.Media.Ocr.OcrLine>";
    }
    std::vector<Ref<OcrLine>> lines_;
};

// Keeps plain texts and makes the line objects only when asked, so a result whose lines are not
// read costs no objects.
class OcrResult final : public RuntimeObject<IOcrResult> {
public:
    explicit OcrResult(std::vector<std::wstring> lines) : lines_(std::move(lines)) {}

    HRESULT STDMETHODCALLTYPE get_Lines(IVectorViewOfOcrLine** value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        if (HRESULT hr = begin_step(BedStep::Lines); FAILED(hr)) return hr;
        std::vector<Ref<OcrLine>> lines;
        for (const auto& text : lines_) {
            lines.push_back(make<OcrLine>(text));
            // Returning here also releases the lines made so far, as the vector's Refs own them.
            if (!lines.back()) return E_OUTOFMEMORY;
        }
        auto view = make<OcrLines>(std::move(lines));
        if (!view) return E_OUTOFMEMORY;
        return give(view, value);
    }
    HRESULT STDMETHODCALLTYPE get_TextAngle(IInspectable** value) override {
        if (!value) return E_POINTER;
        *value = nullptr;  // no angle detected
        return S_OK;
    }
    // The system's own join, with blanks; the program joins the lines itself.
    HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) override {
        std::wstring text;
        // A blank goes in only once there is text: "ab" and "cd" give "ab cd". An empty first line
        // adds nothing, while an empty line in the middle leaves two blanks.
        for (const auto& line : lines_) text += (text.empty() ? L"" : L" ") + line;
        return answer_string(std::wstring_view(text), value);
    }

private:
    std::wstring_view class_name() const override { return L"Windows.Media.Ocr.OcrResult"; }
    std::vector<std::wstring> lines_;
};

//-----------------------------------------------------------------------------
// [SECTION] The recognition operation
//-----------------------------------------------------------------------------

std::atomic<unsigned> g_next_operation_id{1};

// Runs on a thread of its own, from RecognizeAsync; the completion handler is called on
// that thread, or on the caller of put_Completed when the work was already done.
class RecognitionOperation final : public RuntimeObject<IAsyncOperationOfOcrResult, IAsyncInfo> {
public:
    RecognitionOperation(Ref<SoftwareBitmap> bitmap, std::string engine_languages, CompletionMode mode,
                         std::wstring hold)
        : bitmap_(std::move(bitmap)),
          engine_languages_(std::move(engine_languages)),
          mode_(mode),
          hold_(std::move(hold)),
          done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          handler_set_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    // Runs on whichever thread drops the last reference, the caller's or the operation's own. The
    // handler is released only here, so it lives as long as the operation.
    ~RecognitionOperation() override {
        if (handler_) handler_->Release();
        if (result_) result_->Release();
        if (done_) CloseHandle(done_);
        if (handler_set_) CloseHandle(handler_set_);
    }

    // A constructor cannot return an error, so a failed CreateEventW shows up here; RecognizeAsync
    // asks before it starts the thread.
    bool ready() const { return done_ && handler_set_; }
    HANDLE done_event() const { return done_; }

    // The body of the operation's thread.
    void run() {
        // put_Completed sets this event. It is a manual-reset event, so the wait ends at once if
        // the handler arrived first; the time limit keeps the thread from hanging when no handler
        // is ever set.
        if (mode_ == CompletionMode::AfterHandler) WaitForSingleObject(handler_set_, kHandlerWaitMs);
        // An empty path skips the loop. Otherwise it ends as soon as the path exists, as a file or
        // a directory, or when the limit is reached.
        for (DWORD waited = 0; !hold_.empty() && waited < kHoldLimitMs; waited += kHoldPollMs) {
            if (GetFileAttributesW(hold_.c_str()) != INVALID_FILE_ATTRIBUTES) break;
            Sleep(kHoldPollMs);
        }
        // The plan is read after both waits, while the completion mode and the hold file were
        // fixed when RecognizeAsync was called. Each way out of this method goes through
        // complete(), which waiters on done_ depend on.
        if (HRESULT hr = begin_step(BedStep::Recognition); FAILED(hr)) return complete(hr, {});
        // Blocks this thread until the host answers. Cancel does not interrupt it; the pixels stay
        // valid because the operation owns the bitmap.
        auto lines = recognize_on_host(bitmap_->pixels(), bitmap_->width(), bitmap_->height(), engine_languages_);
        if (!lines) return complete(lines.error(), {});
        complete(S_OK, std::move(*lines));
    }

    // IAsyncOperation<OcrResult>
    HRESULT STDMETHODCALLTYPE put_Completed(IAsyncOperationCompletedHandlerOfOcrResult* handler) override {
        if (!handler) return E_POINTER;
        AsyncStatus status;
        {
            std::lock_guard lock(mutex_);
            if (closed_) return kIllegalMethodCall;
            // The handler can be set once only. A second one is refused even after the first has
            // run.
            if (handler_ || handler_called_) return kIllegalDelegateAssignment;
            handler->AddRef();
            handler_ = handler;
            // Status and handler are read and written under the same lock as in complete(), so
            // exactly one side makes the call: complete() if the work was still running here, this
            // method if it had finished.
            status = status_;
            if (status != AsyncStatus::Started) handler_called_ = true;
        }
        // Signalled after the handler is stored, so a recognition waiting for it finds the handler
        // when it completes.
        SetEvent(handler_set_);
        // Called without the lock, because a handler usually calls GetResults, which takes the
        // same non-recursive mutex and would deadlock.
        if (status != AsyncStatus::Started) handler->Invoke(this, status);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandlerOfOcrResult** handler) override {
        if (!handler) return E_POINTER;
        std::lock_guard lock(mutex_);
        *handler = handler_;
        if (handler_) handler_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** results) override {
        if (!results) return E_POINTER;
        *results = nullptr;
        std::lock_guard lock(mutex_);
        if (closed_) return kIllegalMethodCall;
        switch (status_) {
        case AsyncStatus::Completed:
            *results = result_;
            // result_ is not null in this state, since complete() turns a failed allocation into
            // an error. Each call hands out another reference to the same result, so GetResults
            // may be called repeatedly.
            result_->AddRef();
            return S_OK;
        // The recognition's own failure becomes the return value of this call, with the result
        // left null.
        case AsyncStatus::Error: return error_;
        // Covers an operation that is still running and one that was cancelled.
        default: return kIllegalMethodCall;
        }
    }

    // IAsyncInfo
    HRESULT STDMETHODCALLTYPE get_Id(unsigned* id) override {
        // Needs no lock: the id is constant from construction on. It can also be read after Close,
        // unlike the status.
        if (!id) return E_POINTER;
        *id = id_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override {
        if (!status) return E_POINTER;
        std::lock_guard lock(mutex_);
        if (closed_) return kIllegalMethodCall;
        *status = status_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override {
        if (!code) return E_POINTER;
        std::lock_guard lock(mutex_);
        if (closed_) return kIllegalMethodCall;
        *code = status_ == AsyncStatus::Error ? error_ : S_OK;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cancel() override {
        std::lock_guard lock(mutex_);
        if (closed_) return kIllegalMethodCall;
        // Only leaves a note. The work goes on to its end, and complete() then reports Canceled; a
        // request that comes after completion changes nothing.
        cancel_requested_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        std::lock_guard lock(mutex_);
        // A running operation cannot be closed. The caller has to wait for the end, also after
        // Cancel, because the status stays Started until complete() runs.
        if (status_ == AsyncStatus::Started) return kIllegalStateChange;
        // Only blocks further calls. The result and the handler are kept until the operation is
        // destroyed.
        closed_ = true;
        return S_OK;
    }

private:
    std::wstring_view class_name() const override {
        return L"Windows.Foundation.IAsyncOperation`1<Windows.Media.Ocr.OcrResult>";
    }

    // Called once, at the end of run(). It settles the status, then wakes waiters, then calls the
    // handler, in this order, so that both find the operation finished.
    void complete(HRESULT error, std::vector<std::wstring> lines) {
        OcrResult* result = nullptr;
        if (SUCCEEDED(error)) {
            result = new (std::nothrow) OcrResult(std::move(lines));
            // Becomes an error here so that the Completed status guarantees a result for
            // GetResults.
            if (!result) error = E_OUTOFMEMORY;
        }
        IAsyncOperationCompletedHandlerOfOcrResult* handler = nullptr;
        AsyncStatus status;
        {
            std::lock_guard lock(mutex_);
            // A cancellation wins over both success and failure. If the lines had already been
            // recognised, the result is still stored and is released with the operation, but
            // GetResults does not hand it out.
            status = cancel_requested_ ? AsyncStatus::Canceled
                     : FAILED(error)   ? AsyncStatus::Error
                                       : AsyncStatus::Completed;
            status_ = status;
            error_ = status == AsyncStatus::Canceled ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : error;
            result_ = result;
            if (handler_ && !handler_called_) {
                handler_called_ = true;
                handler = handler_;
                // A reference of its own covers the call below, which is made outside the lock.
                handler->AddRef();
            }
        }
        // Set after the status is stored and before the handler is called, so a RecognizeAsync
        // waiting for it returns a finished operation.
        SetEvent(done_);
        if (handler) {
            handler->Invoke(this, status);
            handler->Release();
        }
    }

    Ref<SoftwareBitmap> bitmap_;
    std::string engine_languages_;
    CompletionMode mode_;
    std::wstring hold_;
    HANDLE done_;
    HANDLE handler_set_;
    // Taken from the shared counter at construction. It starts at 1, and ids stay distinct until
    // the 32-bit counter wraps.
    const unsigned id_ = g_next_operation_id++;
    // Guards the status, error, result, handler and the three flags below. The members above it do
    // not change after construction and are read without it.
    std::mutex mutex_;
    AsyncStatus status_ = AsyncStatus::Started;
    HRESULT error_ = S_OK;
    OcrResult* result_ = nullptr;
    IAsyncOperationCompletedHandlerOfOcrResult* handler_ = nullptr;
    // True once a side has taken on calling the handler, which keeps put_Completed and complete()
    // from both doing it.
    bool handler_called_ = false;
    bool cancel_requested_ = false;
    bool closed_ = false;
};

// The operation's thread keeps the operation and this module alive until it has returned.
DWORD WINAPI recognition_thread(void* param) {
    auto* operation = static_cast<RecognitionOperation*>(param);
    operation->run();
    // Comes before the module is freed, because this may be the last reference and the destructor
    // is code of this module.
    operation->Release();
    // Freeing the module and ending the thread must be one call into the system: after a plain
    // FreeLibrary the code to return to might already be unmapped.
    FreeLibraryAndExitThread(g_module, 0);
}

HRESULT start_recognition(RecognitionOperation* operation) {
    HMODULE pinned = nullptr;
    // Without the flag that leaves the count unchanged, this call adds a reference to the module
    // holding the given address. That reference belongs to the new thread, which gives it back
    // through g_module as it exits.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&recognition_thread),
                            &pinned))
        return HRESULT_FROM_WIN32(GetLastError());
    // Taken before the thread exists, since the thread may run to its end and release it before
    // CreateThread returns.
    operation->AddRef();
    HANDLE thread = CreateThread(nullptr, 0, recognition_thread, operation, 0, nullptr);
    if (!thread) {
        // Saved first, because the two clean-up calls below may overwrite the thread's last error.
        HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        operation->Release();
        FreeLibrary(pinned);
        return hr;
    }
    // Closing the handle does not stop the thread. Its end is followed through the operation's
    // event and handler instead.
    CloseHandle(thread);
    return S_OK;
}

//-----------------------------------------------------------------------------
// [SECTION] OcrEngine
//-----------------------------------------------------------------------------

class OcrEngine final : public RuntimeObject<IOcrEngine> {
public:
    // The two texts have different uses: the tag is what get_RecognizerLanguage reports, the
    // engine languages are what the host's recognizer is asked to use.
    OcrEngine(std::string tag, std::string engine_languages)
        : tag_(std::move(tag)), engine_languages_(std::move(engine_languages)) {}

    HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap, IAsyncOperationOfOcrResult** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        Settings settings;
        // One reading supplies the size limit, the completion mode and the hold file for this
        // recognition.
        if (HRESULT hr = begin_step(BedStep::RecognizeAsync, &settings); FAILED(hr)) return hr;
        if (!bitmap) return E_POINTER;
        ISoftwareBitmap* own = nullptr;
        if (FAILED(bitmap->QueryInterface(kBedBitmapIid, reinterpret_cast<void**>(&own)))) {
            complain("RecognizeAsync was handed a bitmap that SoftwareBitmap did not make");
            return E_INVALIDARG;
        }
        // Takes over the reference from QueryInterface. The downcast is valid because only
        // SoftwareBitmap answers that identifier, and the Ref then moves into the operation, so
        // the caller may release its bitmap at once.
        Ref<SoftwareBitmap> ours(static_cast<SoftwareBitmap*>(own));
        // Each side is checked by itself and the limit is included: with a limit of 2000, 2000 x
        // 2000 passes and 2001 x 10 is refused. The unsigned casts lose nothing, since a bitmap's
        // sides are positive.
        if (uint32_t(ours->width()) > settings.max_dimension || uint32_t(ours->height()) > settings.max_dimension) {
            complain(fmt::format("a bitmap of {} x {} pixels is beyond MaxImageDimension ({})", ours->width(),
                                 ours->height(), settings.max_dimension));
            return E_INVALIDARG;
        }
        auto operation = make<RecognitionOperation>(std::move(ours), engine_languages_, settings.completion, settings.hold);
        if (!operation || !operation->ready()) return E_OUTOFMEMORY;
        if (HRESULT hr = start_recognition(operation.get()); FAILED(hr)) return hr;
        // The caller is held until the work is done, so the handler it sets afterwards is called
        // from within put_Completed. A hold file delays this call itself, by at most its limit
        // plus the recognition.
        if (settings.completion == CompletionMode::BeforeHandler)
            WaitForSingleObject(operation->done_event(), INFINITE);
        return give(operation, result);
    }
    HRESULT STDMETHODCALLTYPE get_RecognizerLanguage(ILanguage** value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        if (HRESULT hr = begin_step(BedStep::RecognizerLanguage); FAILED(hr)) return hr;
        // A new object on each call, made from the recognizer's tag, which need not be the tag the
        // caller asked for.
        auto language = make<Language>(tag_);
        if (!language) return E_OUTOFMEMORY;
        return give(language, value);
    }

private:
    std::wstring_view class_name() const override { return kOcrEngineClass; }
    std::string tag_;
    std::string engine_languages_;
};

class OcrEngineFactory final : public RuntimeObject<IActivationFactory, IOcrEngineStatics> {
public:
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
        if (instance) *instance = nullptr;
        BED_NOT_PROVIDED("OcrEngine's default constructor")
    }
    HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32* value) override {
        if (!value) return E_POINTER;
        *value = 0;
        Settings settings;
        if (HRESULT hr = begin_step(BedStep::MaxImageDimension, &settings); FAILED(hr)) return hr;
        *value = settings.max_dimension;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IInspectable** value) override {
        if (value) *value = nullptr;
        BED_NOT_PROVIDED("AvailableRecognizerLanguages")
    }
    HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage* language, boolean* result) override {
        if (!result) return E_POINTER;
        *result = false;
        Settings settings;
        if (HRESULT hr = begin_step(BedStep::IsLanguageSupported, &settings); FAILED(hr)) return hr;
        // The planned step comes first, so a null language gives E_POINTER only when the step is
        // not told to fail.
        auto tag = tag_of(language);
        if (!tag) return tag.error();
        *result = installed_recognizer(*tag, settings.installed).has_value();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language, IOcrEngine** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        Settings settings;
        bool gives_null = false;
        // A planned null returns S_OK with the result already cleared, the same answer as for a
        // language without a recognizer, so callers must test the pointer and not just the
        // HRESULT.
        if (HRESULT hr = begin_step(BedStep::TryCreateFromLanguage, &settings, &gives_null); FAILED(hr) || gives_null)
            return hr;
        auto tag = tag_of(language);
        if (!tag) return tag.error();
        auto recognizer = installed_recognizer(*tag, settings.installed);
        if (!recognizer) return S_OK;  // no engine for that language, as the system answers
        // The engine reports the installed recognizer's tag, but the host's language is derived
        // from the tag that was asked for. The dereference rests on installed_recognizer answering
        // only for tags that engine_language knows.
        auto engine = make<OcrEngine>(*recognizer, std::string(*engine_language(*tag)));
        if (!engine) return E_OUTOFMEMORY;
        return give(engine, result);
    }
    HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        Settings settings;
        bool gives_null = false;
        if (HRESULT hr = begin_step(BedStep::TryCreateFromUserProfileLanguages, &settings, &gives_null);
            FAILED(hr) || gives_null)
            return hr;
        auto chosen = profile_engine(settings.profile, settings.installed);
        // When no profile language leads to an installed recognizer, the answer is success with a
        // null engine, as in TryCreateFromLanguage.
        if (!chosen) return S_OK;
        auto engine = make<OcrEngine>(chosen->tag, chosen->engine_languages);
        if (!engine) return E_OUTOFMEMORY;
        return give(engine, result);
    }

private:
    std::wstring_view class_name() const override { return kOcrEngineClass; }
};

// Windows runs the calls of these classes on a thread that has entered the multithreaded
// apartment; Wine's activation enters one for the caller silently, so it is checked here.
HRESULT check_apartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    HRESULT hr = CoGetApartmentType(&type, &qualifier);
    // Fails when the thread belongs to no apartment and the process has no multithreaded one
    // either.
    if (FAILED(hr)) {
        complain("activated on a thread that has not called RoInitialize");
        return hr;
    }
    // The implicit qualifier means that this thread did not initialize COM itself and only shares
    // the apartment because another thread entered it. That works until the other thread leaves,
    // so it does not count as initialized.
    if (type != APTTYPE_MTA || qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) {
        complain(fmt::format("activated outside the multithreaded apartment (type {}, qualifier {})",
                             static_cast<int>(type), static_cast<int>(qualifier)));
        // An implicit apartment is answered as a missing initialization; any other apartment type,
        // such as a single-threaded one, as the wrong thread.
        return type == APTTYPE_MTA ? CO_E_NOTINITIALIZED : RPC_E_WRONG_THREAD;
    }
    return S_OK;
}

}  // namespace
}  // namespace zelmot::ocr_bed

//-----------------------------------------------------------------------------
// [SECTION] Exports
//-----------------------------------------------------------------------------

using namespace zelmot::ocr_bed;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        // DllMain acts only on process attach, so the notices for each starting and ending thread
        // are switched off.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetActivationFactory(HSTRING class_id, IActivationFactory** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    // Checked before the settings, so a bed that is switched off answers like a system without the
    // class even if another variable is malformed.
    if (env_text(L"ZELMOT_OCR_BED") == "off") return kClassNotRegistered;
    // The values are dropped; reading them here makes a bad setting fail at activation and not
    // only at the first step.
    if (auto settings = read_settings(); !settings) return settings.error();
    if (HRESULT hr = check_apartment(); FAILED(hr)) return hr;
    const std::wstring_view name = view(class_id);
    // The new factory's first reference goes straight to the caller, so no AddRef follows. Each
    // activation makes a factory of its own, and the class name must match exactly, including
    // case.
    IActivationFactory* made = nullptr;
    if (name == kOcrEngineClass) made = new (std::nothrow) OcrEngineFactory;
    else if (name == kLanguageClass) made = new (std::nothrow) LanguageFactory;
    else if (name == kSoftwareBitmapClass) made = new (std::nothrow) SoftwareBitmapFactory;
    else if (name == kDataWriterClass) made = new (std::nothrow) DataWriterFactory;
    else return kClassNotRegistered;
    if (!made) return E_OUTOFMEMORY;
    *factory = made;
    return S_OK;
}

// A zero count does not cover a recognition thread that has released its operation but is still
// returning; the module reference it holds does.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_live_objects.load() == 0 ? S_OK : S_FALSE; }
