/*
 * Exercises the image encoders and decoders, the PNG writer and the loading of opened files by
 * round trips and by deliberately damaged input. Most pictures come from one generated pattern,
 * which is encoded, decoded again and compared pixel by pixel where the format is lossless. The
 * damaged files are built by patching bytes of a good PNG, with checksums recomputed where a later
 * check is the target, or by assembling an icon by hand. Tests that need real files write them
 * into a temporary directory of their own.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>

#include "base/image_codecs.h"
#include "main/opened_file.h"
#include "base/png_writer.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

// Makes each channel depend on the position, so swapped axes, rows or channels show up in a
// comparison. Pixel (1, 0) is {7, 0, 1, 254}. Values wrap at 256, and alpha falls with x, so a
// picture wider than one pixel is not fully opaque.
RgbaBitmap pattern(int32_t w, int32_t h) {
    RgbaBitmap image(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) image.set(x, y, Rgba8{uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y), uint8_t(255 - x)});
    }
    return image;
}

// The span borrows the vector. A temporary argument lives only until the end of the full
// expression, so the view must be used within it.
std::span<const uint8_t> view(const std::vector<uint8_t>& bytes) { return bytes; }

TEST(ImageCodecs, LosslessFormatsRoundTrip) {
    const RgbaBitmap image = pattern(37, 21);
    for (ImageFormat format : {ImageFormat::Png, ImageFormat::Bmp, ImageFormat::Ico}) {
        auto bytes = encode_image(image, format);
        ASSERT_TRUE(bytes) << bytes.error();
        auto back = decode_image(view(*bytes), format);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, image) << int(format);
    }
    // JPEG is lossy and has no alpha, so only the size can be compared.
    auto jpeg = encode_jpeg(image);
    ASSERT_TRUE(jpeg);
    auto back = decode_image(view(*jpeg), ImageFormat::Jpeg);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 21);
}

TEST(ImageCodecs, IconFilesWithBitmapAndPngEntries) {
    // Small entries as bitmaps with an AND mask, large ones as PNG; reading takes the largest.
    std::vector<RgbaBitmap> sizes = {pattern(16, 16), pattern(48, 48), pattern(24, 24)};
    auto bytes = encode_ico(sizes, 32);
    ASSERT_TRUE(bytes) << bytes.error();
    auto largest = decode_image(view(*bytes), ImageFormat::Ico);
    ASSERT_TRUE(largest) << largest.error();
    // The largest picture stands in the middle of the list, so taking simply the first or the last
    // entry would fail here.
    EXPECT_EQ(*largest, sizes[1]);
    auto only_bitmaps = encode_ico(std::span<const RgbaBitmap>(sizes.data(), 1), 256);
    ASSERT_TRUE(only_bitmaps);
    auto back = decode_image(view(*only_bitmaps), ImageFormat::Ico);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, sizes[0]);
    // An icon needs at least one picture, and its directory cannot express a side above 256.
    EXPECT_FALSE(encode_ico(std::span<const RgbaBitmap>()).has_value());
    EXPECT_FALSE(encode_ico(pattern(257, 10)).has_value());
}

// Covers the half-open range from `from` up to but not including `to`.
uint32_t crc(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return uint32_t(crc32(0, bytes.data() + from, uInt(to - from)));
}

// Every chunk's CRC matches (decoders differ in whether they check it).
void expect_valid_chunks(const std::vector<uint8_t>& png) {
    // Skips the 8-byte signature. Each chunk then takes 12 bytes plus its data: length, type,
    // data, CRC. A 13-byte header chunk moves the position from 8 to 33.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t n = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
        // Keeps the reads below inside the buffer when a length is wrong. The assertion leaves
        // only this helper, not the calling test.
        ASSERT_LE(at + 12 + n, png.size());
        const uint32_t stored = (uint32_t(png[at + 8 + n]) << 24) | (uint32_t(png[at + 9 + n]) << 16) |
                                (uint32_t(png[at + 10 + n]) << 8) | png[at + 11 + n];
        // The CRC covers the type and the data but not the length field.
        EXPECT_EQ(crc(png, at + 4, at + 8 + n), stored) << std::string(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
        at += 12 + n;
    }
    // The loop also ends when fewer than 12 bytes remain, so this catches stray bytes after the
    // last chunk.
    EXPECT_EQ(at, png.size());
}

TEST(PngWriter, StripsAndThreadsGiveTheSamePixels) {
    RgbaBitmap opaque = pattern(37, 21);
    // Alpha is every fourth byte, starting at index 3.
    for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
    {
        const RgbaBitmap* image = &opaque;
        // For 21 rows these give one-row strips, three strips of seven rows, and a strip height
        // larger than the whole picture.
        for (PngWriteOptions options : {PngWriteOptions{6, 1, 1}, PngWriteOptions{6, 7, 3}, PngWriteOptions{1, 96, 8}}) {
            auto png = write_png(*image, options);
            ASSERT_TRUE(png);
            // Byte 25 is the header's colour type: 8 of signature, 8 of length and type, 8 of
            // width and height, 1 of bit depth.
            EXPECT_EQ((*png)[25], 2);  // opaque: RGB
            expect_valid_chunks(*png);
            auto back = decode_image(view(*png), ImageFormat::Png);
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(*back, *image) << options.strip_rows << " " << options.threads;
        }
    }
    const RgbaBitmap translucent = pattern(5, 300);
    auto png = write_png(translucent, PngWriteOptions{9, 4, 4});
    ASSERT_TRUE(png);
    EXPECT_EQ((*png)[25], 6);  // with alpha: RGBA
    auto back = decode_image(view(*png), ImageFormat::Png);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, translucent);
    EXPECT_FALSE(write_png(RgbaBitmap{}));
}

TEST(ImageCodecs, FormatFollowsTheExtension) {
    struct Case {
        const char* name;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"a.png", ImageFormat::Png}, {"a.PNG", ImageFormat::Png}, {"b.Jpeg", ImageFormat::Jpeg},
        {"b.jpg", ImageFormat::Jpeg}, {"c.bmp", ImageFormat::Bmp}, {"d.ICO", ImageFormat::Ico},
        {"e.gif", std::nullopt},     {"noext", std::nullopt},      {"clip.mp4.png", ImageFormat::Png},
    };
    // Case is ignored and only the last extension counts, so "clip.mp4.png" is a PNG.
    for (const Case& c : cases) EXPECT_EQ(image_format_from_extension(c.name), c.format) << c.name;
}

TEST(ImageCodecs, ContentMustMatchTheExtension) {
    test::TempDir dir;
    auto png = encode_png(pattern(4, 4));
    ASSERT_TRUE(png);
    const std::string bytes(png->begin(), png->end());
    ASSERT_TRUE(write_whole_file(dir.path() / "shot.bmp", bytes));
    ASSERT_TRUE(write_whole_file(dir.path() / "shot", bytes));
    ASSERT_TRUE(write_whole_file(dir.path() / "shot.png", bytes));
    auto as_bmp = read_image_file(dir.path() / "shot.bmp");
    ASSERT_FALSE(as_bmp);
    EXPECT_EQ(as_bmp.error(), "содержимое файла не соответствует формату BMP");
    EXPECT_FALSE(read_image_file(dir.path() / "shot"));
    EXPECT_TRUE(read_image_file(dir.path() / "shot.png"));
    EXPECT_FALSE(read_image_file(dir.path() / "missing.png"));
}


// Overwrites four existing bytes, highest first: 60000 becomes 00 00 EA 60. The vector is not
// grown.
void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
}

TEST(ImageCodecs, BadFilesGiveErrorsNotCrashes) {
    auto png = encode_png(pattern(16, 16));
    ASSERT_TRUE(png);
    // Truncated at every length up to the data.
    for (size_t n : {size_t(0), size_t(8), size_t(20), size_t(33), png->size() / 2, png->size() - 13}) {
        // The cuts leave nothing, the signature alone, part of the header, a complete header
        // without data, and half the file. The last one removes the 12-byte end chunk and one byte
        // before it.
        std::vector<uint8_t> cut(png->begin(), png->begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(decode_image(view(cut), ImageFormat::Png)) << n;
    }
    // A header that claims 60000 × 60000 pixels is refused before decoding.
    std::vector<uint8_t> liar = *png;
    put_be32(liar, 16, 60000);
    put_be32(liar, 20, 60000);
    // The header's CRC covers bytes 12 to 28, type and fields, so it is recomputed after both
    // edits. Otherwise a checksum error could hide the size check.
    put_be32(liar, 29, crc(liar, 12, 29));
    auto refused = decode_image(view(liar), ImageFormat::Png);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "изображение слишком большое (60000 × 60000)");
    // The allocation cap applies on its own too.
    DecodeLimits small;
    // One byte less than the 1024 that the decoded 16 × 16 RGBA picture takes.
    small.max_alloc_bytes = 16 * 16 * 4 - 1;
    EXPECT_FALSE(decode_image(view(*png), ImageFormat::Png, small));
    // A size that matches the data but not the header's claim.
    std::vector<uint8_t> wider = *png;
    // The data still holds rows of 16 pixels, so it runs out before 16 rows of 17 are filled.
    put_be32(wider, 16, 17);
    put_be32(wider, 29, crc(wider, 12, 29));
    EXPECT_FALSE(decode_image(view(wider), ImageFormat::Png));
}

// An icon with a 32-bit BMP entry (alpha) and a 24-bit one (mask), or a PNG entry.
std::vector<uint8_t> icon_with_bmp(int32_t side, uint16_t bits) {
    // Rows are padded to four bytes: at side 8, 24 bits give 24 bytes, 32 bits give 32, and the
    // one-bit mask gives 4.
    const size_t stride = ((size_t(side) * bits + 31) / 32) * 4;
    const size_t mask_stride = ((size_t(side) + 31) / 32) * 4;
    std::vector<uint8_t> dib(40 + stride * side + mask_stride * side, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) dib[at + i] = uint8_t(v >> (8 * i));
    };
    // The height field is doubled because it counts the colour rows and the mask rows together.
    put32(0, 40), put32(4, uint32_t(side)), put32(8, uint32_t(side * 2));
    dib[12] = 1, dib[14] = uint8_t(bits);
    for (int32_t row = 0; row < side; ++row) {  // bottom-up: row 0 of the file is the last line
        uint8_t* p = dib.data() + 40 + stride * row;
        for (int32_t x = 0; x < side; ++x) {
            uint8_t* px = p + x * (bits / 8);
            // The file order is blue, green, red, so this reads back as {30, 20, 10}.
            px[0] = 10, px[1] = 20, px[2] = 30;
            if (bits == 32) px[3] = x == 0 ? 0 : 200;
        }
    }
    // The highest bit is the leftmost pixel and the first mask row is the bottom line, so at side
    // 8 this hides pixel (0, 7).
    if (bits == 24) dib[40 + stride * side] = 0x80;  // masks (0, last line)
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, uint8_t(side), uint8_t(side), 0, 0, 1, 0, uint8_t(bits), 0};
    // The picture starts after the 6-byte header and one 16-byte entry.
    const uint32_t size = uint32_t(dib.size()), offset = 22;
    for (int i = 0; i < 4; ++i) ico.push_back(uint8_t(size >> (8 * i)));
    for (int i = 0; i < 4; ++i) ico.push_back(uint8_t(offset >> (8 * i)));
    ico.insert(ico.end(), dib.begin(), dib.end());
    return ico;
}

TEST(ImageCodecs, IconEntriesOfBothKinds) {
    auto alpha = decode_image(view(icon_with_bmp(8, 32)), ImageFormat::Ico);
    ASSERT_TRUE(alpha) << alpha.error();
    EXPECT_EQ(alpha->at(0, 0), (Rgba8{30, 20, 10, 0}));  // a real alpha channel wins over the mask
    EXPECT_EQ(alpha->at(3, 3), (Rgba8{30, 20, 10, 200}));
    auto masked = decode_image(view(icon_with_bmp(8, 24)), ImageFormat::Ico);
    ASSERT_TRUE(masked) << masked.error();
    // A masked pixel loses its colour as well, unlike the alpha case above, where the colour
    // stays.
    EXPECT_EQ(masked->at(0, 7), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(masked->at(1, 7), (Rgba8{30, 20, 10, 255}));
    EXPECT_EQ(masked->at(0, 0), (Rgba8{30, 20, 10, 255}));

    auto truncated = icon_with_bmp(8, 32);
    // Leaves the 22 bytes of directory and only 38 of the 40 bytes of bitmap header.
    truncated.resize(60);
    EXPECT_FALSE(decode_image(view(truncated), ImageFormat::Ico));
    std::vector<uint8_t> empty_dir = {0, 0, 1, 0, 0, 0};
    EXPECT_FALSE(decode_image(view(empty_dir), ImageFormat::Ico));
}

TEST(OpenedFiles, VideosByExtensionImagesDecoded) {
    struct Case {
        const char* name;
        bool video;
    } cases[] = {{"clip.MP4", true}, {"clip.Webm", true}, {"a.mkv", true}, {"a.avi", true},
                 {"clip.mp4.png", false}, {"mp4", false}, {"-x.mov", true}};
    // A bare "mp4" has no dot and therefore no extension.
    for (const Case& c : cases) EXPECT_EQ(has_video_extension(c.name), c.video) << c.name;
    test::TempDir dir;
    ASSERT_TRUE(write_image_file(dir.path() / "x.png", pattern(3, 3)));
    auto opened = load_opened_file(dir.path() / "x.png");
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::get<OpenedImage>(*opened).image, pattern(3, 3));
}

// A file larger than the decoder may allocate is refused by its size alone, before a byte
// of it is read: a sparse file of 600 MiB costs nothing on disk and must cost nothing here.
TEST(OpenedFiles, FilesAboveTheImageCapAreRefusedBeforeReading) {
    test::TempDir dir;
    const auto huge = dir.path() / "huge.png";
    { std::ofstream(huge, std::ios::binary); }
    std::filesystem::resize_file(huge, 600ull * 1024 * 1024);
    auto opened = load_opened_file(huge);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "файл слишком большой для изображения (600 МиБ, открываются файлы до 512 МиБ)");

    // The bound follows the limits, and a file at the bound is read and decoded.
    const auto small = dir.path() / "small.png";
    ASSERT_TRUE(write_image_file(small, pattern(4, 4)));
    // The same limit also bounds the decoded pixels, here 4 * 4 * 4 = 64 bytes. The file is larger
    // than that, as PNG framing alone takes 57 bytes, so the file size decides the outcome.
    const uint64_t size = std::filesystem::file_size(small);
    DecodeLimits limits;
    limits.max_alloc_bytes = size;
    EXPECT_TRUE(read_image_file(small, limits));
    limits.max_alloc_bytes = size - 1;
    auto refused = read_image_file(small, limits);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("файл слишком большой для изображения")) << refused.error();
}

}  // namespace
}  // namespace zelmot
