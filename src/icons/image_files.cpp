/*
 * Serialises bitmaps into PNG and ICO byte vectors in memory. A PNG is built by filtering the
 * rows, deflating them as one zlib stream and wrapping the result in checksummed chunks. The ICO
 * encoder first makes the body of each image, through the PNG encoder or as a bitmap, because the
 * directory in front of them needs their sizes and offsets. The byte order differs between the
 * two: PNG numbers are big-endian, ICO numbers little-endian.
 */
#include "icons/image_files.h"

#include <zlib.h>

#include <cassert>
#include <cstdlib>
#include <string_view>

namespace zelmot {

namespace {

void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void put_u16_le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put_u32_le(std::vector<uint8_t>& out, uint32_t v) {
    put_u16_le(out, v & 0xFFFF);
    put_u16_le(out, v >> 16);
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, which is why start is taken after the length.
void put_chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
    put_u32_be(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    put_u32_be(out, uint32_t(crc));
}

// Predicts from left (a), above (b) and upper left (c) by picking the one nearest to a + b - c.
// Ties must go to a, then b, then c, or a decoder would rebuild other bytes. For 10, 20, 10 the
// estimate is 20, so b is chosen.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Each row gets the filter with the smallest sum of absolute values (the usual heuristic).
std::vector<uint8_t> filtered_rows(const RgbaBitmap& image) {
    const size_t stride = image.stride();
    std::vector<uint8_t> out;
    out.reserve((stride + 1) * size_t(image.height));
    std::vector<uint8_t> candidate(stride), best(stride);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.row(y);
        const uint8_t* up = y > 0 ? image.row(y - 1) : nullptr;
        // Negative means that no filter has been scored yet, so filter 0 is taken first whatever
        // its score.
        long best_score = -1;
        uint8_t best_filter = 0;
        for (uint8_t f = 0; f < 5; ++f) {
            long score = 0;
            for (size_t i = 0; i < stride; ++i) {
                // The left neighbour is the same channel one pixel back, 4 bytes. Neighbours
                // outside the image count as zero.
                int a = i >= 4 ? row[i - 4] : 0, b = up ? up[i] : 0, c = (up && i >= 4) ? up[i - 4] : 0;
                int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
                // The difference wraps modulo 256 and is scored as a signed byte: 3 - 5 is stored
                // as 254 and counts as 2.
                candidate[i] = uint8_t(row[i] - pred);
                score += int8_t(candidate[i]) < 0 ? -int8_t(candidate[i]) : int8_t(candidate[i]);
            }
            // The strict comparison gives a tie to the lower filter number, which keeps the output
            // the same for the same pixels.
            if (best_score < 0 || score < best_score) {
                best_score = score;
                best_filter = f;
                // The swap saves a copy; the old contents now in candidate are overwritten in full
                // by the next filter.
                best.swap(candidate);
            }
        }
        out.push_back(best_filter);
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> encode_png(const RgbaBitmap& image) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put_u32_be(ihdr, uint32_t(image.width));
    put_u32_be(ihdr, uint32_t(image.height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no interlace
    put_chunk(out, "IHDR", ihdr);

    std::vector<uint8_t> raw = filtered_rows(image);
    // Holds the capacity on the way in and the real compressed length on the way out, so the
    // buffer is cut to it before it becomes a chunk.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    int rc = compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
    assert(rc == Z_OK && "deflate into a buffer of compressBound size cannot fail");
    (void)rc;
    packed.resize(size);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encode_ico(std::span<const RgbaBitmap> images, int png_from) {
    std::vector<std::vector<uint8_t>> bodies;
    for (const RgbaBitmap& img : images) {
        assert(img.width == img.height && img.width >= 1 && img.width <= 256 && "icon entries are square, 1..256");
        if (img.width >= png_from) {
            bodies.push_back(encode_png(img));
            continue;
        }
        // BITMAPINFOHEADER with the height of colour rows plus mask rows, then bottom-up BGRA,
        // then the 1-bit AND mask (set where fully transparent), rows padded to 32 bits.
        std::vector<uint8_t> b;
        const uint32_t n = uint32_t(img.width);
        // One bit per pixel, rounded up to whole 4-byte groups: 16 pixels take 4 bytes, 48 take 8.
        const uint32_t mask_stride = (n + 31) / 32 * 4;
        put_u32_le(b, 40);
        put_u32_le(b, n);
        put_u32_le(b, n * 2);
        put_u16_le(b, 1);
        put_u16_le(b, 32);
        put_u32_le(b, 0);
        // For 16 pixels this is 1024 bytes of colour plus 64 of mask; the 40-byte header is not
        // counted.
        put_u32_le(b, n * n * 4 + mask_stride * n);
        for (int i = 0; i < 4; ++i) put_u32_le(b, 0);
        for (int32_t y = img.height - 1; y >= 0; --y) {
            const uint8_t* row = img.row(y);
            for (uint32_t x = 0; x < n; ++x) b.insert(b.end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]});
        }
        for (int32_t y = img.height - 1; y >= 0; --y) {
            std::vector<uint8_t> mask(mask_stride, 0);
            for (uint32_t x = 0; x < n; ++x) {
                // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
                if (img.row(y)[x * 4 + 3] == 0) mask[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            b.insert(b.end(), mask.begin(), mask.end());
        }
        bodies.push_back(std::move(b));
    }

    std::vector<uint8_t> out;
    put_u16_le(out, 0);
    put_u16_le(out, 1);
    put_u16_le(out, uint32_t(images.size()));
    // The first body follows the 6-byte header and the 16-byte entries, so seven images put it at
    // 118. The bodies must be appended in the order of the entries for the offsets to hold.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // The side has one byte in the entry, so 256 is written as 0.
        uint8_t side = images[i].width >= 256 ? 0 : uint8_t(images[i].width);
        out.insert(out.end(), {side, side, 0, 0});
        put_u16_le(out, 1);
        put_u16_le(out, 32);
        put_u32_le(out, uint32_t(bodies[i].size()));
        put_u32_le(out, offset);
        offset += uint32_t(bodies[i].size());
    }
    for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace zelmot
