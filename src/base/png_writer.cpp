/*
 * Turns a bitmap into a complete PNG in memory. The pixels are first brought to RGB or RGBA rows,
 * then worker threads claim strips of rows from a shared counter, filter each row and deflate each
 * strip separately. After all threads have joined, the pieces are concatenated in strip order
 * between one zlib header and one combined checksum, and wrapped in PNG chunks. Workers share only
 * read-only pixels and the counter, and each writes just the strip it claimed, so no lock is
 * needed.
 */
#include "base/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace zelmot {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Appends the highest byte first, as PNG and the zlib trailer require: 300 becomes 00 00 01 2C.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length field counts the data alone, while the checksum covers the type and the data. Both
// rules are fixed by the PNG format.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    put_be32(out, uint32_t(size));
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    uLong crc = crc32(0, out.data() + type_at, uInt(4));
    if (size > 0) crc = crc32_z(crc, data, size);  // a null buffer would reset the sum
    put_be32(out, uint32_t(crc));
}

// Predicts from left (a), above (b) and upper left (c) by choosing the one nearest to a + b - c.
// For 10, 20, 15 the estimate is 15, so c wins. Ties must go to a, then b, then c, because a
// decoder repeats the same choice.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// One row, filtered with the filter whose bytes have the smallest sum of magnitudes (the
// usual adaptive choice). `out` gets the filter byte and the filtered row.
void filter_row(const uint8_t* row, const uint8_t* above, size_t length, int bpp, uint8_t* out,
                std::vector<uint8_t>& scratch) {
    scratch.resize(length * 5);
    uint8_t* f[5] = {scratch.data(), scratch.data() + length, scratch.data() + 2 * length, scratch.data() + 3 * length,
                     scratch.data() + 4 * length};
    uint64_t sums[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < length; ++i) {
        const int x = row[i];
        // Neighbours outside the image count as 0. The left neighbour is the same channel of the
        // previous pixel, hence the step of `bpp` bytes.
        const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
        const int b = above ? above[i] : 0;
        const int c = (above && i >= size_t(bpp)) ? above[i - bpp] : 0;
        // The index is the PNG filter number: none, left, up, average, Paeth. Differences wrap
        // modulo 256, which the decoder undoes by wrapping addition.
        const uint8_t v[5] = {uint8_t(x), uint8_t(x - a), uint8_t(x - b), uint8_t(x - ((a + b) >> 1)),
                              uint8_t(x - paeth(a, b, c))};
        for (int k = 0; k < 5; ++k) {
            f[k][i] = v[k];
            // Bytes are weighed as signed values: 3 - 5 wraps to 254, read as -2, and costs 2.
            // Small steps either way therefore look cheap.
            sums[k] += uint64_t(std::abs(int(int8_t(v[k]))));
        }
    }
    int best = 0;
    for (int k = 1; k < 5; ++k) {
        // Strict comparison, so a tie keeps the lower filter number.
        if (sums[k] < sums[best]) best = k;
    }
    out[0] = uint8_t(best);
    std::copy_n(f[best], length, out + 1);
}

// The result of one strip. `adler` and `raw_size` describe the filtered bytes before compression,
// filter bytes included, because joining the checksums needs both. `ok` starts false, so a strip
// abandoned early counts as failed.
struct Strip {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t raw_size = 0;
    bool ok = false;
};

}  // namespace

std::expected<std::vector<uint8_t>, std::string> write_png(const RgbaBitmap& image, const PngWriteOptions& options) {
    if (image.empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
        return std::unexpected("пустое изображение");
    }
    const int32_t w = image.width, h = image.height;
    bool opaque = true;
    // One pixel with alpha below 255 is enough to keep the alpha channel for the whole image.
    for (size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
    const int bpp = opaque ? 3 : 4;
    const size_t row_length = size_t(w) * size_t(bpp);

    // Rows in the output's channel layout.
    std::vector<uint8_t> rgb;
    if (opaque) {
        rgb.resize(row_length * size_t(h));
        for (size_t p = 0, q = 0; p < image.pixels.size(); p += 4, q += 3) {
            rgb[q] = image.pixels[p], rgb[q + 1] = image.pixels[p + 1], rgb[q + 2] = image.pixels[p + 2];
        }
    }
    const uint8_t* rows = opaque ? rgb.data() : image.pixels.data();

    const int32_t strip_rows = std::max<int32_t>(options.strip_rows, 1);
    // Rounds up: 200 rows in strips of 96 give (200 + 95) / 96 = 3 strips, of 96, 96 and 8 rows.
    const size_t strip_count = size_t((h + strip_rows - 1) / strip_rows);
    std::vector<Strip> strips(strip_count);
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::vector<uint8_t> filtered, scratch;
        // The atomic increment hands each index to exactly one thread, and a thread stops at the
        // first index past the end.
        for (size_t s = next++; s < strip_count; s = next++) {
            const int32_t y0 = int32_t(s) * strip_rows, y1 = std::min(h, y0 + strip_rows);
            filtered.resize(size_t(y1 - y0) * (row_length + 1));
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* row = rows + size_t(y) * row_length;
                // The row above may belong to the previous strip. That needs no waiting, as
                // filters read the original rows and not the other strip's output.
                const uint8_t* above = y > 0 ? row - row_length : nullptr;
                filter_row(row, above, row_length, bpp, filtered.data() + size_t(y - y0) * (row_length + 1), scratch);
            }
            Strip& strip = strips[s];
            strip.raw_size = filtered.size();
            strip.adler = adler32_z(1, filtered.data(), filtered.size());
            z_stream z{};
            // Negative window bits give raw deflate without header or trailer, since the joined
            // stream may hold only one of each.
            if (deflateInit2(&z, options.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) continue;
            strip.deflated.resize(deflateBound(&z, uLong(filtered.size())) + 16);
            z.next_in = filtered.data();
            z.avail_in = uInt(filtered.size());
            z.next_out = strip.deflated.data();
            z.avail_out = uInt(strip.deflated.size());
            const bool last = s + 1 == strip_count;
            // A full flush ends on a byte boundary and forgets earlier data, so the pieces can
            // simply be concatenated. Only the last strip may finish, as that marks the final
            // block and decoders stop there.
            const int result = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
            strip.ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
            strip.deflated.resize(z.total_out);
            deflateEnd(&z);
        }
    };
    // hardware_concurrency may return 0 when unknown, hence the lower limit of 1.
    unsigned threads = options.threads ? options.threads : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    threads = unsigned(std::min<size_t>(threads, strip_count));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too; with one strip no thread is started.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    std::vector<uint8_t> zdata = {0x78, 0x9C};
    uLong adler = 1;
    for (const Strip& strip : strips) {
        if (!strip.ok) return std::unexpected("не удалось закодировать PNG");
        zdata.insert(zdata.end(), strip.deflated.begin(), strip.deflated.end());
        // Gives the checksum of the joined data from the two sums and the length of the second
        // part, without rereading bytes. The strips must be taken in order.
        adler = adler32_combine(adler, strip.adler, z_off_t(strip.raw_size));
    }
    put_be32(zdata, uint32_t(adler));

    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    put_be32(header, uint32_t(w));
    put_be32(header, uint32_t(h));
    // Bit depth 8, colour type 2 (RGB) or 6 (RGBA), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, uint8_t(opaque ? 2 : 6), 0, 0, 0});
    put_chunk(out, "IHDR", header.data(), header.size());
    out.reserve(out.size() + zdata.size() + 64);
    put_chunk(out, "IDAT", zdata.data(), zdata.size());
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace zelmot
