// The hand-written recognition interfaces against the binary interface of the system: each
// IID (the parameterized ones derived from their type signature, as the runtime does) and
// the vtable slot of every method that is called across it.
#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ocr/winrt_ocr_api_win.h"

namespace zelmot::winrt {
namespace {

// Writes the lowercase form without braces that the expected strings use, so IIDs compare as plain
// text and a failing row shows both in readable form.
std::string guid_text(const GUID& id) {
    // The text takes 36 characters and a terminator, which fits in 40.
    char text[40];
    snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned long>(id.Data1),
             id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
             id.Data4[6], id.Data4[7]);
    return text;
}

std::array<uint8_t, 20> sha1(const std::vector<uint8_t>& bytes) {
    // The steps are checked with EXPECT because ASSERT needs a function that returns void. After a
    // failed step the run goes on, and the failure is already recorded.
    std::array<uint8_t, 20> digest{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0)));
    BCRYPT_HASH_HANDLE hash = nullptr;
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()), ULONG(bytes.size()), 0)));
    // BCryptFinishHash wants the exact hash length, and SHA-1 gives 20 bytes, the size of the
    // array.
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), ULONG(digest.size()), 0)));
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return digest;
}

// The IID of a parameterized interface: a name-based (SHA-1) UUID of its signature in the
// runtime's own namespace, 11f47ad5-7b73-42c0-abae-878b1e16adee.
std::string iid_of_signature(const std::string& signature) {
    // These bytes stand in the order of the written UUID. A GUID in memory on Windows keeps its
    // first three fields little-endian, so copying one here would hash other bytes and give
    // another IID.
    std::vector<uint8_t> bytes = {0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0,
                                  0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};
    bytes.insert(bytes.end(), signature.begin(), signature.end());
    std::array<uint8_t, 20> digest = sha1(bytes);
    // The high half of byte 6 becomes the version, 5 for a name-based SHA-1 UUID, and the low half
    // stays: 0x9d would become 0x5d. This is why the third group of a derived IID starts with 5.
    digest[6] = uint8_t((digest[6] & 0x0f) | 0x50);
    // The top two bits become binary 10, the UUID variant, so this byte ends up between 0x80 and
    // 0xbf.
    digest[8] = uint8_t((digest[8] & 0x3f) | 0x80);
    GUID id{};
    // The digest is read most significant byte first. Shifting builds the field values whatever
    // the machine's byte order, and guid_text then prints the bytes in digest order. Only the
    // first 16 of the 20 bytes are used.
    id.Data1 = (DWORD(digest[0]) << 24) | (DWORD(digest[1]) << 16) | (DWORD(digest[2]) << 8) | digest[3];
    id.Data2 = WORD((digest[4] << 8) | digest[5]);
    id.Data3 = WORD((digest[6] << 8) | digest[7]);
    std::memcpy(id.Data4, digest.data() + 8, 8);
    return guid_text(id);
}

// Generic interfaces are kept without braces because pinterface() adds them.
constexpr char kAsyncOperation[] = "9fc2b0bb-e446-44e2-aa61-9cab8f636af2";
constexpr char kCompletedHandler[] = "fcdcf02c-e5d8-4478-915a-4d90b74b83a5";
constexpr char kVectorView[] = "bbe1fa4c-b0e3-4583-baef-1f1b2e483e56";
// A runtime class's signature is its name with the IID of its default interface. The two IIDs here
// must stay equal to those expected of IOcrResult and IOcrLine in InterfaceIds.
constexpr char kOcrResultClass[] = "rc(Windows.Media.Ocr.OcrResult;{9bd235b2-175b-3d6a-92e2-388c206e2f63})";
constexpr char kOcrLineClass[] = "rc(Windows.Media.Ocr.OcrLine;{0043a16f-e31f-3a24-899c-d444bd088124})";

// The argument goes in as it is, so a class signature must bring its own braces. For a boolean
// operation the result is "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1)".
std::string pinterface(const char* generic, const char* argument) {
    return std::string("pinterface({") + generic + "};" + argument + ")";
}

// Checks the derivation itself against two known IIDs. InterfaceIds relies on it for its generic
// rows, so an error in the hashing or byte order shows up here instead of looking like a wrong
// declaration there.
TEST(WinrtOcrApi, DerivationGivesTheSystemsOwnIidOfAParameterizedInterface) {
    // IAsyncOperation<boolean> and its handler, as the mingw-w64 headers declare them.
    EXPECT_EQ(iid_of_signature(pinterface(kAsyncOperation, "b1")), "cdb5efb3-5788-509d-9be1-71ccb8a3362a");
    EXPECT_EQ(iid_of_signature(pinterface(kCompletedHandler, "b1")), "c1d3d1a2-ae17-5a5f-b5a2-bdcc8844889a");
}

TEST(WinrtOcrApi, InterfaceIds) {
    struct Row {
        const char* name;
        GUID declared;
        std::string expected;
    };
    // Plain interfaces have their IID written out. The three generic ones are computed from the
    // generic's IID and the class signature.
    const Row rows[] = {
        {"ILanguage", __uuidof(ILanguage), "ea79a752-f7c2-4265-b1bd-c4dec4e4f080"},
        {"ILanguageFactory", __uuidof(ILanguageFactory), "9b0252ac-0c27-44f8-b792-9793fb66c63e"},
        {"ISoftwareBitmap", __uuidof(ISoftwareBitmap), "689e0708-7eef-483f-963f-da938818e073"},
        {"ISoftwareBitmapStatics", __uuidof(ISoftwareBitmapStatics), "df0385db-672f-4a9d-806e-c2442f343e86"},
        {"IDataWriter", __uuidof(IDataWriter), "64b89265-d341-4922-b38a-dd4af8808c4e"},
        {"IBufferByteAccess", __uuidof(IBufferByteAccess), "905a0fef-bc53-11df-8c49-001e4fc686da"},
        {"IOcrLine", __uuidof(IOcrLine), "0043a16f-e31f-3a24-899c-d444bd088124"},
        {"IOcrResult", __uuidof(IOcrResult), "9bd235b2-175b-3d6a-92e2-388c206e2f63"},
        {"IOcrEngine", __uuidof(IOcrEngine), "5a14bc41-5b76-3140-b680-8825562683ac"},
        {"IOcrEngineStatics", __uuidof(IOcrEngineStatics), "5bffa85a-3384-3540-9940-699120d428a8"},
        {"IVectorView<OcrLine>", __uuidof(IVectorViewOfOcrLine), iid_of_signature(pinterface(kVectorView, kOcrLineClass))},
        {"IAsyncOperation<OcrResult>", __uuidof(IAsyncOperationOfOcrResult),
         iid_of_signature(pinterface(kAsyncOperation, kOcrResultClass))},
        {"AsyncOperationCompletedHandler<OcrResult>", __uuidof(IAsyncOperationCompletedHandlerOfOcrResult),
         iid_of_signature(pinterface(kCompletedHandler, kOcrResultClass))},
    };
    for (const Row& row : rows) EXPECT_EQ(guid_text(row.declared), row.expected) << row.name;
}

// The vtable slot of a virtual method: GCC's pointer to a virtual member holds one plus the
// method's byte offset in the vtable.
template <class Method>
long vtable_slot(Method method) {
    // In this layout a pointer to member is two words: the function address or encoded vtable
    // offset, then the adjustment of the object pointer, which the slot does not need.
    struct Raw {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } raw;
    // Stops the build on a compiler whose member pointers have another size, where the copy below
    // would make no sense.
    static_assert(sizeof(Method) == sizeof(Raw));
    std::memcpy(&raw, &method, sizeof raw);
    // No row expects -1, so a method that is declared without virtual fails its row.
    if ((raw.pointer & 1) == 0) return -1;  // not virtual
    // With 8-byte pointers, slot 6 lies at byte 48 and is stored as 49, and (49 - 1) / 8 gives 6
    // again.
    return long((raw.pointer - 1) / sizeof(void*));
}

// Calls go by slot number, so a method left out or out of order in a declaration would shift the
// later ones and make a call land in another function. Interfaces that derive straight from
// IUnknown start their own methods at 3, as Invoke and Buffer do, and those on IInspectable start
// at 6.
TEST(WinrtOcrApi, MethodSlots) {
    struct Row {
        const char* name;
        long declared;
        long expected;  // IUnknown takes slots 0 to 2, IInspectable 3 to 5
    };
// Takes only the method's address, so no object or running system component is needed. The row's
// name is made from the same tokens.
#define ZELMOT_SLOT(type, method, slot) {#type "::" #method, vtable_slot(&type::method), slot}
    const Row rows[] = {
        ZELMOT_SLOT(ILanguageFactory, CreateLanguage, 6),
        ZELMOT_SLOT(ILanguage, get_NativeName, 8),
        ZELMOT_SLOT(ILanguage, get_LanguageTag, 6),
        ZELMOT_SLOT(IOcrEngineStatics, get_MaxImageDimension, 6),
        ZELMOT_SLOT(IOcrEngineStatics, IsLanguageSupported, 8),
        ZELMOT_SLOT(IOcrEngineStatics, TryCreateFromLanguage, 9),
        ZELMOT_SLOT(IOcrEngineStatics, TryCreateFromUserProfileLanguages, 10),
        ZELMOT_SLOT(IOcrEngine, RecognizeAsync, 6),
        ZELMOT_SLOT(IOcrEngine, get_RecognizerLanguage, 7),
        ZELMOT_SLOT(IAsyncOperationOfOcrResult, put_Completed, 6),
        ZELMOT_SLOT(IAsyncOperationOfOcrResult, GetResults, 8),
        ZELMOT_SLOT(IAsyncOperationCompletedHandlerOfOcrResult, Invoke, 3),
        ZELMOT_SLOT(IOcrResult, get_Lines, 6),
        ZELMOT_SLOT(IVectorViewOfOcrLine, GetAt, 6),
        ZELMOT_SLOT(IVectorViewOfOcrLine, get_Size, 7),
        ZELMOT_SLOT(IOcrLine, get_Text, 7),
        ZELMOT_SLOT(IDataWriter, WriteBytes, 12),
        ZELMOT_SLOT(IDataWriter, DetachBuffer, 31),
        ZELMOT_SLOT(ISoftwareBitmapStatics, CreateCopyWithAlphaFromBuffer, 10),
        ZELMOT_SLOT(ISoftwareBitmap, get_BitmapPixelFormat, 6),
        ZELMOT_SLOT(ISoftwareBitmap, get_BitmapAlphaMode, 7),
        ZELMOT_SLOT(ISoftwareBitmap, get_PixelWidth, 8),
        ZELMOT_SLOT(ISoftwareBitmap, get_PixelHeight, 9),
        ZELMOT_SLOT(IBufferByteAccess, Buffer, 3),
    };
#undef ZELMOT_SLOT
    for (const Row& row : rows) EXPECT_EQ(row.declared, row.expected) << row.name;
}

// The sizes matter as well as the values, because the enumerations cross the binary interface as
// 32-bit integers.
TEST(WinrtOcrApi, EnumerationValues) {
    EXPECT_EQ(BitmapPixelFormat_Bgra8, 87);
    EXPECT_EQ(BitmapAlphaMode_Ignore, 2);
    EXPECT_EQ(sizeof(BitmapPixelFormat), 4u);
    EXPECT_EQ(sizeof(BitmapAlphaMode), 4u);
}

}  // namespace
}  // namespace zelmot::winrt
