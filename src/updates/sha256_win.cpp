// SHA-256 through the system's CNG hash provider.
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <fmt/format.h>

#include "base/unique_handles_win.h"
#include "updates/sha256.h"
#include "updates/updates_win.h"

namespace zelmot {

namespace {

// Reports whether the provider closed, so that the owner's closing can return a result instead of
// dropping it.
struct CloseAlgorithm {
    bool operator()(BCRYPT_ALG_HANDLE handle) const noexcept {
        return BCRYPT_SUCCESS(BCryptCloseAlgorithmProvider(handle, 0));
    }
};
struct DestroyHash {
    bool operator()(BCRYPT_HASH_HANDLE handle) const noexcept { return BCRYPT_SUCCESS(BCryptDestroyHash(handle)); }
};
using AlgorithmHandle = Unique<owner_traits::NullEmpty<BCRYPT_ALG_HANDLE, CloseAlgorithm>>;
using HashHandle = Unique<owner_traits::NullEmpty<BCRYPT_HASH_HANDLE, DestroyHash>>;

// The cast to unsigned keeps a failing status readable: those have the top bit set, and would
// otherwise print as a negative number instead of, say, 0xC0000008.
std::string hash_error(NTSTATUS status) {
    return fmt::format("Не удалось вычислить SHA-256 (0x{:08X})", static_cast<uint32_t>(status));
}

}  // namespace

std::expected<std::string, std::string> system_sha256_hex(std::string_view bytes) {
    AlgorithmHandle algorithm;
    NTSTATUS status = BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(hash_error(status));
    // Declared after the algorithm, so it is destroyed first on each return path, while its
    // provider is still open.
    HashHandle hash;
    // The null object buffer of size 0 leaves the hash object's memory to CNG; no secret is
    // passed, so this is a plain hash and not an HMAC.
    status = BCryptCreateHash(algorithm.get(), hash.put(), nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(hash_error(status));
    // The input length is a ULONG: feed large bodies in pieces.
    constexpr size_t kPiece = 1u << 30;
    // A body of 2.5 GiB goes in as 1, 1 and 0.5 GiB. An empty body skips the loop and yields the
    // digest of the empty message.
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t size = std::min(kPiece, bytes.size() - at);
        status = BCryptHashData(hash.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)),
                                ULONG(size), 0);
        if (!BCRYPT_SUCCESS(status)) return std::unexpected(hash_error(status));
    }
    std::array<uint8_t, 32> digest{};
    // CNG wants the exact digest length here, 32 bytes for SHA-256.
    status = BCryptFinishHash(hash.get(), digest.data(), ULONG(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(hash_error(status));
    return hex_lower(digest);
}

}  // namespace zelmot
