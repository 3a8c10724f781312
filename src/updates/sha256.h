// SHA-256 (FIPS 180-4) as 64 lower-case hexadecimal digits. The portable form serves the
// native build and cross-checks the system's hash on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelmot {

class Sha256 {
public:
    Sha256();
    void update(std::span<const uint8_t> bytes);
    void update(std::string_view bytes);
    // The 32-byte digest; the object is spent afterwards.
    std::array<uint8_t, 32> finish();

private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t block_used_ = 0;
    uint64_t total_bytes_ = 0;
};

std::string hex_lower(std::span<const uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

}  // namespace zelmot
