/*
 * Turns image bytes into RGBA bitmaps and back, with stb doing PNG, JPEG and BMP decoding and JPEG
 * and BMP encoding, while ICO containers are taken apart and built by hand. On reading, the
 * extension picks the format, the signature must agree with it, and the size is checked against
 * the limits before pixel memory is allocated. An ICO hands its chosen entry either to the stb
 * path or to the icon bitmap decoder. On writing, the whole file is encoded in memory first.
 * Failures travel back as messages in std::expected.
 */
#include "base/image_codecs.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/platform.h"
#include "base/png_writer.h"
#include "base/text_encoding.h"


#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_FAILURE_USERMSG
// stb's own ceiling, just above the default 65535 per side, so that with default limits check_size
// refuses first and gives the clearer message. Larger caller limits still end here.
#define STBI_MAX_DIMENSIONS 65536
#include <stb/stb_image.h>

namespace zelmot {

namespace {

constexpr uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

const char* format_name(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Ico: return "ICO";
    }
    // Reached only by a value outside the enum.
    return "?";
}

bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
    // The size test must come first, as std::equal would read past the end of a shorter input.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Compares only the leading signature, so a match says nothing about the rest of the data. For ICO
// the third byte is the type, 1 for icons; a cursor file has 2 there and does not match.
bool content_matches(std::span<const uint8_t> bytes, ImageFormat format) {
    static constexpr uint8_t jpeg[3] = {0xFF, 0xD8, 0xFF};
    static constexpr uint8_t bmp[2] = {'B', 'M'};
    static constexpr uint8_t ico[4] = {0, 0, 1, 0};
    switch (format) {
    case ImageFormat::Png: return starts_with(bytes, kPngMagic);
    case ImageFormat::Jpeg: return starts_with(bytes, jpeg);
    case ImageFormat::Bmp: return starts_with(bytes, bmp);
    case ImageFormat::Ico: return starts_with(bytes, ico);
    }
    return false;
}

std::expected<void, std::string> check_size(uint64_t width, uint64_t height, const DecodeLimits& limits) {
    if (width == 0 || height == 0) return std::unexpected("изображение без пикселей");
    // With the default limits the memory cap bites long before the sides do: 11585 × 11585 needs
    // 536848900 bytes and passes, 11586 × 11586 needs 536941584 and is over 512 MiB. Testing the
    // sides first keeps that product below 2^34.
    if (width > limits.max_width || height > limits.max_height || width * height * 4 > limits.max_alloc_bytes) {
        return std::unexpected(fmt::format("изображение слишком большое ({} × {})", width, height));
    }
    return {};
}

std::string damaged(const char* what) {
    return fmt::format("файл изображения повреждён: {}", what ? what : "ошибка чтения");
}

// Big-endian, as PNG stores its numbers. There is no bounds check: the caller must make sure that
// at + 3 is inside.
uint32_t be32(std::span<const uint8_t> b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

// The size a PNG or BMP header claims, read before the decoder sees the data (the decoder's
// own check reports a huge image only as corrupt).
std::optional<std::pair<uint64_t, uint64_t>> claimed_size(std::span<const uint8_t> bytes) {
    // After the 8 signature bytes come the first chunk's length and type, 4 bytes each, so the
    // width of IHDR is at 16 and the height at 20.
    if (starts_with(bytes, kPngMagic) && bytes.size() >= 24) return std::pair{uint64_t(be32(bytes, 16)), uint64_t(be32(bytes, 20))};
    if (bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M') {
        const auto w = int32_t(uint32_t(bytes[18]) | (uint32_t(bytes[19]) << 8) | (uint32_t(bytes[20]) << 16) | (uint32_t(bytes[21]) << 24));
        const auto h = int32_t(uint32_t(bytes[22]) | (uint32_t(bytes[23]) << 8) | (uint32_t(bytes[24]) << 16) | (uint32_t(bytes[25]) << 24));
        // A BMP stored top-down has a negative height, so -100 counts as 100. Negating in 64 bits
        // also covers INT32_MIN, which has no positive int32_t counterpart.
        return std::pair{uint64_t(w < 0 ? -int64_t(w) : w), uint64_t(h < 0 ? -int64_t(h) : h)};
    }
    // A JPEG ends up here; its size is checked after stbi_info_from_memory instead.
    return std::nullopt;
}

// The JPEG decoder takes the code counts of a Huffman table on trust: a table of more than
// 256 codes writes past its arrays. Every table it could read is checked first, the way it
// reads them: the segments before the first scan by their lengths (bytes between them
// skipped as padding, as it does), and after it every DHT
// marker (entropy-coded data cannot hold one, a 0xFF there is always followed by 0x00).
bool jpeg_huffman_tables_fit(std::span<const uint8_t> bytes) {
    auto at = [&](size_t i) -> uint32_t { return i < bytes.size() ? bytes[i] : 0; };  // the decoder reads 0 past the end
    // Walks the tables of one DHT segment, given the position of its length field. Each table
    // takes one class-and-id byte, 16 counts and as many symbols as the counts add up to. A length
    // of 31 leaves 29 after its own two bytes, and one table of 12 codes uses 17 + 12 = 29, which
    // ends the walk.
    auto table_segment_fits = [&](size_t length_at) {
        int64_t left = int64_t((at(length_at) << 8) | at(length_at + 1)) - 2;
        size_t p = length_at + 2;
        while (left > 0 && p < bytes.size()) {
            const uint32_t q = at(p);
            if ((q >> 4) > 1 || (q & 15) > 3) return true;  // refused by the decoder itself
            uint32_t codes = 0;
            for (size_t i = 0; i < 16; ++i) codes += at(p + 1 + i);
            if (codes > 256) return false;
            p += 17 + codes;
            left -= 17 + int64_t(codes);
        }
        return true;
    };
    size_t i = 2;  // after the start-of-image marker
    while (i + 1 < bytes.size()) {
        if (bytes[i] != 0xFF) {  // padding, which the decoder skips too
            ++i;
            continue;
        }
        while (i < bytes.size() && bytes[i] == 0xFF) ++i;
        if (i >= bytes.size()) return true;
        const uint8_t marker = bytes[i++];
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xC4 && !table_segment_fits(i)) return false;
        // Leaves i at the scan header's length; the byte-by-byte search below goes on from there.
        if (marker == 0xDA) break;
        // The length includes its own two bytes, so adding it lands just past the segment. Even a
        // length of 0 cannot stall the loop, because the marker has already been consumed.
        i += (at(i) << 8) | at(i + 1);
    }
    for (; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF) continue;
        if (bytes[i + 1] == 0xD9) return true;
        if (bytes[i + 1] == 0xC4 && !table_segment_fits(i + 2)) return false;
    }
    return true;
}

// PNG, JPEG and BMP through stb, with the size checked from the header first.
std::expected<RgbaBitmap, std::string> decode_with_stb(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    // stb takes the length as an int, and the casts below depend on this limit.
    if (bytes.size() > size_t(INT32_MAX)) return std::unexpected("файл изображения слишком большой");
    if (auto claimed = claimed_size(bytes)) {
        if (auto ok = check_size(claimed->first, claimed->second, limits); !ok) return std::unexpected(ok.error());
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 && !jpeg_huffman_tables_fit(bytes)) {
        return std::unexpected(damaged("таблица Хаффмана длиннее 256 кодов"));
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) {
        return std::unexpected(damaged(stbi_failure_reason()));
    }
    // The first size check for a JPEG, and a second one for the others, this time on the size stb
    // itself read. It has to precede the load, which allocates the pixels.
    if (auto ok = check_size(uint64_t(w), uint64_t(h), limits); !ok) return std::unexpected(ok.error());
    // The final 4 asks for RGBA whatever the file holds; `channels` only receives the file's own
    // count.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return std::unexpected(damaged(stbi_failure_reason()));
    RgbaBitmap image(w, h);
    // The byte count comes from the bitmap, so this relies on it being sized as tightly packed
    // width × height × 4, like stb's buffer. That buffer belongs to this function and is freed
    // right after.
    std::memcpy(image.pixels.data(), pixels, image.pixels.size());
    stbi_image_free(pixels);
    return image;
}

// Little-endian readers for the icon structures. Neither checks bounds, so callers test the size
// before reading.
uint16_t u16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t u32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// A BMP image inside an icon: a BITMAPINFOHEADER with doubled height, the colour rows and
// the 1-bit transparency mask, both bottom-up.
std::expected<RgbaBitmap, std::string> decode_icon_dib(std::span<const uint8_t> dib, const DecodeLimits& limits) {
    // Covers every fixed header field read below, the last of which ends at byte 36.
    if (dib.size() < 40) return std::unexpected(damaged("обрезанный заголовок значка"));
    const uint32_t header = u32(dib, 0);
    const int32_t width = int32_t(u32(dib, 4));
    const int32_t double_height = int32_t(u32(dib, 8));
    const uint16_t bits = u16(dib, 14);
    const uint32_t compression = u32(dib, 16);
    uint32_t colors_used = u32(dib, 32);
    if (header < 40 || header > dib.size() || width <= 0 || double_height <= 0 || compression != 0) {
        return std::unexpected(damaged("неподдерживаемый заголовок значка"));
    }
    // A stored height of 64 means 32 colour rows and 32 mask rows. A stored height of 1 gives 0
    // here, which check_size refuses.
    const int32_t height = double_height / 2;
    if (auto ok = check_size(uint64_t(width), uint64_t(height), limits); !ok) return std::unexpected(ok.error());
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return std::unexpected(damaged("неподдерживаемая глубина цвета значка"));
    }
    // Zero colours means a full palette, 16 entries at 4 bits, and a larger count than the depth
    // can index is cut to that.
    if (bits <= 8 && (colors_used == 0 || colors_used > (1u << bits))) colors_used = 1u << bits;
    if (bits > 8) colors_used = 0;
    // The parts follow each other: header, palette, colour rows, mask rows, with rows padded to 4
    // bytes. For 32 × 32 at 4 bits with a 40-byte header, the palette takes 64 bytes, so colours
    // start at 104; 32 rows of 16 bytes put the mask at 616, and its 32 rows of 4 bytes end at
    // 744.
    const size_t palette_at = header;
    const size_t xor_at = palette_at + size_t(colors_used) * 4;
    const size_t xor_stride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t and_stride = ((size_t(width) + 31) / 32) * 4;
    const size_t and_at = xor_at + xor_stride * size_t(height);
    // The mask may be missing, and then it is simply not applied; missing colour rows are an
    // error.
    const bool has_mask = and_at + and_stride * size_t(height) <= dib.size();
    if (xor_at + xor_stride * size_t(height) > dib.size()) return std::unexpected(damaged("обрезанные пиксели значка"));

    RgbaBitmap image(width, height);
    bool any_alpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so output row 0 comes from the last stored row.
        const uint8_t* src = dib.data() + xor_at + xor_stride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            Rgba8 c{0, 0, 0, 255};
            if (bits == 32 || bits == 24) {
                const uint8_t* p = src + size_t(x) * (bits / 8);
                // Stored order is blue, green, red, alpha.
                c = {p[2], p[1], p[0], bits == 32 ? p[3] : uint8_t(255)};
                if (bits == 32 && p[3] != 0) any_alpha = true;
            } else {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts its byte
                // right by 4 and x = 1 shifts the same byte by 0.
                const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond a short palette leaves the pixel opaque black instead of taking
                // colour rows for palette entries.
                if (index < colors_used) {
                    const uint8_t* p = dib.data() + palette_at + size_t(index) * 4;
                    c = {p[2], p[1], p[0], 255};
                }
            }
            image.set(x, y, c);
        }
    }
    // Without a real alpha channel the mask says which pixels are transparent.
    if (has_mask && !(bits == 32 && any_alpha)) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* mask = dib.data() + and_at + and_stride * size_t(height - 1 - y);
            for (int32_t x = 0; x < width; ++x) {
                // The highest bit is the leftmost pixel: x = 10 tests bit 5 of byte 1.
                if ((mask[x / 8] >> (7 - x % 8)) & 1) image.set(x, y, Rgba8{0, 0, 0, 0});
            }
        }
    }
    return image;
}

std::expected<RgbaBitmap, std::string> decode_ico(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    if (bytes.size() < 6) return std::unexpected(damaged("обрезанный заголовок значка"));
    const uint16_t count = u16(bytes, 4);
    // A 6-byte header is followed by 16 bytes per entry, so 3 entries need 54 bytes. Passing this
    // makes the directory reads below stay inside.
    if (count == 0 || 6 + size_t(count) * 16 > bytes.size()) return std::unexpected(damaged("обрезанный каталог значка"));
    size_t best = 0;
    uint64_t best_area = 0;
    uint16_t best_bits = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * 16;
        // A side is stored in one byte, where 0 stands for 256.
        const uint64_t w = bytes[at] ? bytes[at] : 256, h = bytes[at + 1] ? bytes[at + 1] : 256;
        const uint16_t bits = u16(bytes, at + 6);
        // The larger area wins, then the higher bit depth; between full equals the earlier entry
        // stays. The first entry is always taken, its area being at least 1.
        if (w * h > best_area || (w * h == best_area && bits > best_bits)) best = i, best_area = w * h, best_bits = bits;
    }
    const size_t at = 6 + best * 16;
    const uint32_t size = u32(bytes, at + 8), offset = u32(bytes, at + 12);
    // The sum is taken in 64 bits, since two 32-bit values could wrap round and appear to fit.
    if (uint64_t(offset) + size > bytes.size() || size == 0) return std::unexpected(damaged("обрезанное изображение значка"));
    std::span<const uint8_t> entry = bytes.subspan(offset, size);
    // An entry is either a complete PNG file or a bitmap without the BMP file header. Either way
    // its own header, not the directory, gives the size that is checked and decoded.
    if (starts_with(entry, kPngMagic)) return decode_with_stb(entry, limits);
    return decode_icon_dib(entry, limits);
}

// Collects the output of stb's writers, which call back with successive chunks; the context
// pointer is the sink itself.
struct ByteSink {
    std::vector<uint8_t> bytes;
    static void write(void* context, void* data, int size) {
        auto* sink = static_cast<ByteSink*>(context);
        auto* p = static_cast<const uint8_t*>(data);
        sink->bytes.insert(sink->bytes.end(), p, p + size);
    }
};

std::expected<void, std::string> check_encodable(const RgbaBitmap& image) {
    // stb's writers get only a pointer and the sides, so a pixel vector shorter than the sides
    // promise would be read past its end.
    if (image.empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
        return std::unexpected("пустое изображение");
    }
    return {};
}

}  // namespace

std::optional<ImageFormat> image_format_from_extension(const std::filesystem::path& path) {
    // Not path::string(): on Windows it throws for a name the ANSI code page cannot spell.
    auto utf8 = path_to_utf8(path.extension());
    if (!utf8 || utf8->empty()) return std::nullopt;
    std::string ext = std::move(*utf8);
    // Only ASCII letters change, whatever the locale; bytes of multi-byte UTF-8 characters are
    // left alone.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; });
    if (ext == ".png") return ImageFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg") return ImageFormat::Jpeg;
    if (ext == ".bmp") return ImageFormat::Bmp;
    if (ext == ".ico") return ImageFormat::Ico;
    return std::nullopt;
}

std::expected<RgbaBitmap, std::string> decode_image(std::span<const uint8_t> bytes, ImageFormat format,
                                                    const DecodeLimits& limits) {
    // stb would decode any format it recognises, so this test is what refuses a PNG named .jpg. It
    // is also the only look at the ICO type field, which decode_ico does not examine.
    if (!content_matches(bytes, format)) {
        return std::unexpected(fmt::format("содержимое файла не соответствует формату {}", format_name(format)));
    }
    if (format == ImageFormat::Ico) return decode_ico(bytes, limits);
    return decode_with_stb(bytes, limits);
}

std::expected<RgbaBitmap, std::string> read_image_file(const std::filesystem::path& path, const DecodeLimits& limits) {
    auto format = image_format_from_extension(path);
    if (!format) return std::unexpected("формат изображения не поддерживается");
    // A file larger than the allocation cap is refused before its bytes are read: holding
    // them would already cost more than a decoded image may.
    auto read = read_file_up_to(path, limits.max_alloc_bytes);
    if (!read) return std::unexpected(read.error());
    if (read->too_large) {
        constexpr uint64_t kMiB = 1024 * 1024;
        // The file's size is rounded up and the limit down, so a file one byte over 512 MiB is
        // reported as 513 against 512, not as equal.
        return std::unexpected(fmt::format("файл слишком большой для изображения ({} МиБ, открываются файлы до {} МиБ)",
                                           (read->size + kMiB - 1) / kMiB, limits.max_alloc_bytes / kMiB));
    }
    const std::string& bytes = read->bytes;
    // The span only borrows from `read`, which lives until the decoding is done.
    return decode_image(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), *format, limits);
}

std::expected<std::vector<uint8_t>, std::string> encode_png(const RgbaBitmap& image) { return write_png(image); }

std::expected<std::vector<uint8_t>, std::string> encode_jpeg(const RgbaBitmap& image, int quality) {
    if (auto ok = check_encodable(image); !ok) return std::unexpected(ok.error());
    ByteSink sink;
    // stb ignores the alpha channel here: a transparent pixel is written with whatever colour it
    // holds.
    if (!stbi_write_jpg_to_func(&ByteSink::write, &sink, image.width, image.height, 4, image.pixels.data(), quality)) {
        return std::unexpected("не удалось закодировать JPEG");
    }
    // The explicit move is needed because a member of a local is not moved implicitly on return.
    return std::move(sink.bytes);
}

std::expected<std::vector<uint8_t>, std::string> encode_bmp(const RgbaBitmap& image) {
    if (auto ok = check_encodable(image); !ok) return std::unexpected(ok.error());
    ByteSink sink;
    if (!stbi_write_bmp_to_func(&ByteSink::write, &sink, image.width, image.height, 4, image.pixels.data())) {
        return std::unexpected("не удалось закодировать BMP");
    }
    return std::move(sink.bytes);
}

// All bodies are encoded before anything is put in the output, because the directory in front of
// them needs their sizes and offsets. With `png_from` at 1 every entry becomes a PNG, as no side
// is shorter.
std::expected<std::vector<uint8_t>, std::string> encode_ico(std::span<const RgbaBitmap> images, int png_from) {
    std::vector<uint8_t> out;
    // Both helpers write little-endian; put16 keeps only the low 16 bits, so 0x1234 becomes 34 12.
    auto put16 = [](std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); };
    if (images.empty()) return std::unexpected("значок без изображений");
    std::vector<std::vector<uint8_t>> bodies;
    for (const RgbaBitmap& img : images) {
        if (img.empty()) return std::unexpected("изображение пустое");
        if (img.width > 256 || img.height > 256) return std::unexpected("значок больше 256 × 256");
        if (std::max(img.width, img.height) >= png_from) {
            auto png = encode_png(img);
            if (!png) return std::unexpected(png.error());
            bodies.push_back(std::move(*png));
            continue;
        }
        // BITMAPINFOHEADER with the height of colour rows plus mask rows, then bottom-up BGRA,
        // then the 1-bit AND mask (set where fully transparent), rows padded to 32 bits.
        std::vector<uint8_t> b;
        const uint32_t n = uint32_t(img.width), rows = uint32_t(img.height);
        const uint32_t mask_stride = (n + 31) / 32 * 4;
        put32(b, 40), put32(b, n), put32(b, rows * 2), put16(b, 1), put16(b, 32), put32(b, 0);
        // The byte count of colours and mask: a 16 × 16 image has 1024 + 64 = 1088. The four zeros
        // after it are the two resolutions and the two palette counts.
        put32(b, n * rows * 4 + mask_stride * rows);
        for (int i = 0; i < 4; ++i) put32(b, 0);
        // y must be signed, as the loop ends when it drops to -1.
        for (int32_t y = img.height - 1; y >= 0; --y) {
            const uint8_t* row = img.row(y);
            for (uint32_t x = 0; x < n; ++x) b.insert(b.end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]});
        }
        for (int32_t y = img.height - 1; y >= 0; --y) {
            std::vector<uint8_t> mask(mask_stride, 0);
            for (uint32_t x = 0; x < n; ++x) {
                // Partly transparent pixels keep their mask bit clear and rely on the alpha byte.
                // For x = 10 the bit set is 0x20 in byte 1.
                if (img.row(y)[x * 4 + 3] == 0) mask[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            b.insert(b.end(), mask.begin(), mask.end());
        }
        bodies.push_back(std::move(b));
    }
    put16(out, 0), put16(out, 1), put16(out, uint32_t(images.size()));
    // The first body starts right behind the directory: at 38 for two images.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // 256 does not fit the byte and is written as 0, which decode_ico reads back as 256.
        const uint8_t w = images[i].width >= 256 ? 0 : uint8_t(images[i].width);
        const uint8_t h = images[i].height >= 256 ? 0 : uint8_t(images[i].height);
        out.insert(out.end(), {w, h, 0, 0});
        put16(out, 1), put16(out, 32);
        put32(out, uint32_t(bodies[i].size())), put32(out, offset);
        // These running offsets hold only while the bodies are appended below in the same order
        // and without gaps.
        offset += uint32_t(bodies[i].size());
    }
    for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::expected<std::vector<uint8_t>, std::string> encode_ico(const RgbaBitmap& image) {
    // A one-element view of the caller's bitmap, without copying it.
    return encode_ico(std::span<const RgbaBitmap>(&image, 1));
}

std::expected<std::vector<uint8_t>, std::string> encode_image(const RgbaBitmap& image, ImageFormat format) {
    switch (format) {
    case ImageFormat::Png: return encode_png(image);
    case ImageFormat::Jpeg: return encode_jpeg(image);
    case ImageFormat::Bmp: return encode_bmp(image);
    case ImageFormat::Ico: return encode_ico(image);
    }
    return std::unexpected("формат изображения не поддерживается");
}

std::expected<void, std::string> write_image_file(const std::filesystem::path& path, const RgbaBitmap& image) {
    auto format = image_format_from_extension(path);
    if (!format) return std::unexpected("формат изображения не поддерживается");
    // Encoding finishes before the file is touched, so a bitmap that cannot be encoded leaves an
    // existing file as it was.
    auto bytes = encode_image(image, *format);
    if (!bytes) return std::unexpected(bytes.error());
    return write_whole_file(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace zelmot
