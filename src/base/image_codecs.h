// Reading and writing image files. The format follows the file name's extension (letter
// case ignored), and the content must be of that format. Decoding is limited in dimensions
// and in the memory it may allocate, checked before anything is allocated.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/rgba_bitmap.h"

namespace zelmot {

enum class ImageFormat { Png, Jpeg, Bmp, Ico };

struct DecodeLimits {
    uint32_t max_width = 65535;
    uint32_t max_height = 65535;
    uint64_t max_alloc_bytes = 512ull * 1024 * 1024;
};

// None for other extensions and names without one.
std::optional<ImageFormat> image_format_from_extension(const std::filesystem::path& path);

// An ICO yields its largest image.
std::expected<RgbaBitmap, std::string> decode_image(std::span<const uint8_t> bytes, ImageFormat format,
                                                    const DecodeLimits& limits = {});
std::expected<RgbaBitmap, std::string> read_image_file(const std::filesystem::path& path,
                                                       const DecodeLimits& limits = {});

std::expected<std::vector<uint8_t>, std::string> encode_png(const RgbaBitmap& image);
std::expected<std::vector<uint8_t>, std::string> encode_jpeg(const RgbaBitmap& image, int quality = 90);
std::expected<std::vector<uint8_t>, std::string> encode_bmp(const RgbaBitmap& image);
// An ICO file with one entry per image (sides 1..256). Entries with a side of at least
// `png_from` are stored as PNG, smaller ones as 32-bit bitmaps with an AND mask.
std::expected<std::vector<uint8_t>, std::string> encode_ico(std::span<const RgbaBitmap> images,
                                                            int png_from = 1);
// One PNG entry; sides up to 256.
std::expected<std::vector<uint8_t>, std::string> encode_ico(const RgbaBitmap& image);
std::expected<std::vector<uint8_t>, std::string> encode_image(const RgbaBitmap& image, ImageFormat format);

// Encodes by the extension and writes the file.
std::expected<void, std::string> write_image_file(const std::filesystem::path& path, const RgbaBitmap& image);

}  // namespace zelmot
