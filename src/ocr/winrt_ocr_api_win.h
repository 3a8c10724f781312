// The Windows Runtime interfaces of text recognition that the mingw-w64 headers do not
// declare, written by hand from the public API reference: the recognizer
// (Windows.Media.Ocr), the language (Windows.Globalization), the bitmap
// (Windows.Graphics.Imaging) and the byte writer (Windows.Storage.Streams).
//
// Methods stand in their vtable order; an interface whose later methods nobody here calls
// ends after the last one that is called (so an object may implement just that prefix).
// The parameterized interfaces are declared once for the one instantiation used, under a
// name that says which; their IIDs are the ones the runtime derives from the type
// signature. Types are in our namespace so that a newer header cannot clash.
//
// The test bed's recognizer stand-in implements these same interfaces.
#pragma once

#include <windows.h>

#include <asyncinfo.h>
#include <inspectable.h>
#include <roapi.h>
#include <windows.storage.streams.h>
#include <winstring.h>

namespace zelmot::winrt {

using ABI::Windows::Storage::Streams::IBuffer;

// Activatable class ids.
inline constexpr wchar_t kOcrEngineClass[] = L"Windows.Media.Ocr.OcrEngine";
inline constexpr wchar_t kLanguageClass[] = L"Windows.Globalization.Language";
inline constexpr wchar_t kSoftwareBitmapClass[] = L"Windows.Graphics.Imaging.SoftwareBitmap";
inline constexpr wchar_t kDataWriterClass[] = L"Windows.Storage.Streams.DataWriter";

// Windows.Graphics.Imaging enumerations (32-bit on the binary interface).
enum BitmapPixelFormat : INT32 {
    BitmapPixelFormat_Unknown = 0,
    BitmapPixelFormat_Rgba16 = 12,
    BitmapPixelFormat_Rgba8 = 30,
    BitmapPixelFormat_Gray16 = 57,
    BitmapPixelFormat_Gray8 = 62,
    BitmapPixelFormat_Bgra8 = 87,
    BitmapPixelFormat_Nv12 = 103,
    BitmapPixelFormat_P010 = 104,
    BitmapPixelFormat_Yuy2 = 107,
};
enum BitmapAlphaMode : INT32 {
    BitmapAlphaMode_Premultiplied = 0,
    BitmapAlphaMode_Straight = 1,
    BitmapAlphaMode_Ignore = 2,
};

// Windows.Storage.Streams enumerations and the Windows.Foundation time values, only as
// parameter types of the byte writer.
enum UnicodeEncoding : INT32 { UnicodeEncoding_Utf8 = 0, UnicodeEncoding_Utf16LE = 1, UnicodeEncoding_Utf16BE = 2 };
enum ByteOrder : INT32 { ByteOrder_LittleEndian = 0, ByteOrder_BigEndian = 1 };
struct DateTime {
    INT64 UniversalTime;  // 100 ns units since 1601-01-01
};
struct TimeSpan {
    INT64 Duration;  // 100 ns units
};

// Windows.Globalization.ILanguage
struct ILanguage : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_LanguageTag(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NativeName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Script(HSTRING* value) = 0;
};

// Windows.Globalization.ILanguageFactory: the activation factory of Language.
struct ILanguageFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateLanguage(HSTRING language_tag, ILanguage** result) = 0;
};

// Windows.Graphics.Imaging.ISoftwareBitmap (its first methods; the rest are not called).
struct ISoftwareBitmap : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_BitmapPixelFormat(BitmapPixelFormat* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BitmapAlphaMode(BitmapAlphaMode* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PixelWidth(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PixelHeight(INT32* value) = 0;
};

// Windows.Graphics.Imaging.ISoftwareBitmapStatics (up to the buffer copies; the surface
// copies after them are not called).
struct ISoftwareBitmapStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Copy(ISoftwareBitmap* source, ISoftwareBitmap** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Convert(ISoftwareBitmap* source, BitmapPixelFormat format,
                                              ISoftwareBitmap** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertWithAlpha(ISoftwareBitmap* source, BitmapPixelFormat format,
                                                       BitmapAlphaMode alpha, ISoftwareBitmap** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCopyFromBuffer(IBuffer* source, BitmapPixelFormat format, INT32 width,
                                                           INT32 height, ISoftwareBitmap** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCopyWithAlphaFromBuffer(IBuffer* source, BitmapPixelFormat format,
                                                                    INT32 width, INT32 height, BitmapAlphaMode alpha,
                                                                    ISoftwareBitmap** result) = 0;
};

// Windows.Storage.Streams.IDataWriter (up to DetachBuffer). The asynchronous results and
// the stream are passed as plain runtime objects: nothing here calls those methods.
struct IDataWriter : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_UnstoredBufferLength(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UnicodeEncoding(UnicodeEncoding* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UnicodeEncoding(UnicodeEncoding value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ByteOrder(ByteOrder* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ByteOrder(ByteOrder value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteByte(BYTE value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteBytes(UINT32 length, BYTE* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteBuffer(IBuffer* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteBufferRange(IBuffer* buffer, UINT32 start, UINT32 count) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteBoolean(boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteGuid(GUID value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteInt16(INT16 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteInt32(INT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteInt64(INT64 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteUInt16(UINT16 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteUInt32(UINT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteUInt64(UINT64 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteSingle(FLOAT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteDouble(DOUBLE value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteDateTime(DateTime value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteTimeSpan(TimeSpan value) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteString(HSTRING value, UINT32* code_unit_count) = 0;
    virtual HRESULT STDMETHODCALLTYPE MeasureString(HSTRING value, UINT32* code_unit_count) = 0;
    virtual HRESULT STDMETHODCALLTYPE StoreAsync(IInspectable** operation) = 0;  // IAsyncOperation<UINT32>
    virtual HRESULT STDMETHODCALLTYPE FlushAsync(IInspectable** operation) = 0;  // IAsyncOperation<boolean>
    virtual HRESULT STDMETHODCALLTYPE DetachBuffer(IBuffer** buffer) = 0;
};

// Windows.Storage.Streams.IBufferByteAccess: the bytes behind an IBuffer.
struct IBufferByteAccess : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Buffer(BYTE** value) = 0;
};

// Windows.Media.Ocr.IOcrLine
struct IOcrLine : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Words(IInspectable** value) = 0;  // IVectorView<OcrWord>
    virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) = 0;
};

// Windows.Foundation.Collections.IVectorView<Windows.Media.Ocr.OcrLine>
struct IVectorViewOfOcrLine : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IOcrLine** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexOf(IOcrLine* value, UINT32* index, boolean* found) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 start_index, UINT32 capacity, IOcrLine** items,
                                              UINT32* actual) = 0;
};

// Windows.Media.Ocr.IOcrResult
struct IOcrResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Lines(IVectorViewOfOcrLine** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TextAngle(IInspectable** value) = 0;  // IReference<double>
    virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) = 0;
};

struct IAsyncOperationOfOcrResult;

// Windows.Foundation.AsyncOperationCompletedHandler<Windows.Media.Ocr.OcrResult>: a
// delegate, so it derives from IUnknown alone.
struct IAsyncOperationCompletedHandlerOfOcrResult : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationOfOcrResult* operation, AsyncStatus status) = 0;
};

// Windows.Foundation.IAsyncOperation<Windows.Media.Ocr.OcrResult>; its status and error
// code are read through IAsyncInfo.
struct IAsyncOperationOfOcrResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncOperationCompletedHandlerOfOcrResult* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandlerOfOcrResult** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** results) = 0;
};

// Windows.Media.Ocr.IOcrEngine
struct IOcrEngine : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap, IAsyncOperationOfOcrResult** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RecognizerLanguage(ILanguage** value) = 0;
};

// Windows.Media.Ocr.IOcrEngineStatics: the activation factory's statics of OcrEngine.
struct IOcrEngineStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IInspectable** value) = 0;  // IVectorView<Language>
    virtual HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage* language, boolean* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language, IOcrEngine** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** result) = 0;
};

}  // namespace zelmot::winrt

// The IIDs, for __uuidof and IID_PPV_ARGS.
__CRT_UUID_DECL(zelmot::winrt::ILanguage, 0xea79a752, 0xf7c2, 0x4265, 0xb1, 0xbd, 0xc4, 0xde, 0xc4, 0xe4, 0xf0, 0x80)
__CRT_UUID_DECL(zelmot::winrt::ILanguageFactory, 0x9b0252ac, 0x0c27, 0x44f8, 0xb7, 0x92, 0x97, 0x93, 0xfb, 0x66, 0xc6, 0x3e)
__CRT_UUID_DECL(zelmot::winrt::ISoftwareBitmap, 0x689e0708, 0x7eef, 0x483f, 0x96, 0x3f, 0xda, 0x93, 0x88, 0x18, 0xe0, 0x73)
__CRT_UUID_DECL(zelmot::winrt::ISoftwareBitmapStatics, 0xdf0385db, 0x672f, 0x4a9d, 0x80, 0x6e, 0xc2, 0x44, 0x2f, 0x34, 0x3e,
                0x86)
__CRT_UUID_DECL(zelmot::winrt::IDataWriter, 0x64b89265, 0xd341, 0x4922, 0xb3, 0x8a, 0xdd, 0x4a, 0xf8, 0x80, 0x8c, 0x4e)
__CRT_UUID_DECL(zelmot::winrt::IBufferByteAccess, 0x905a0fef, 0xbc53, 0x11df, 0x8c, 0x49, 0x00, 0x1e, 0x4f, 0xc6, 0x86, 0xda)
__CRT_UUID_DECL(zelmot::winrt::IOcrLine, 0x0043a16f, 0xe31f, 0x3a24, 0x89, 0x9c, 0xd4, 0x44, 0xbd, 0x08, 0x81, 0x24)
__CRT_UUID_DECL(zelmot::winrt::IVectorViewOfOcrLine, 0x60c76eac, 0x8875, 0x5ddb, 0xa1, 0x9b, 0x65, 0xa3, 0x93, 0x62, 0x79, 0xea)
__CRT_UUID_DECL(zelmot::winrt::IOcrResult, 0x9bd235b2, 0x175b, 0x3d6a, 0x92, 0xe2, 0x38, 0x8c, 0x20, 0x6e, 0x2f, 0x63)
__CRT_UUID_DECL(zelmot::winrt::IAsyncOperationCompletedHandlerOfOcrResult, 0x989c1371, 0x444a, 0x5e7e, 0xb1, 0x97, 0x9e,
                0xaa, 0xf9, 0xd2, 0x82, 0x9a)
__CRT_UUID_DECL(zelmot::winrt::IAsyncOperationOfOcrResult, 0xc7d7118e, 0xae36, 0x59c0, 0xac, 0x76, 0x7b, 0xad, 0xee, 0x71,
                0x1c, 0x8b)
__CRT_UUID_DECL(zelmot::winrt::IOcrEngine, 0x5a14bc41, 0x5b76, 0x3140, 0xb6, 0x80, 0x88, 0x25, 0x56, 0x26, 0x83, 0xac)
__CRT_UUID_DECL(zelmot::winrt::IOcrEngineStatics, 0x5bffa85a, 0x3384, 0x3540, 0x99, 0x40, 0x69, 0x91, 0x20, 0xd4, 0x28, 0xa8)
