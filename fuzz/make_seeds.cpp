// Writes the fuzz targets' seed inputs (fuzz/corpus/<target>/) from the program's own
// encoders and writers, so no seed comes from elsewhere:  fuzz_make_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/image_codecs.h"
#include "base/platform.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "updates/update_site.h"

using namespace zelmot;

namespace {

// Creates the target's folder when needed and writes one seed into it. False when either step
// fails, which main gathers into its exit code.
bool put(const std::filesystem::path& folder, const std::string& name, std::string_view bytes) {
    if (!create_folders(folder)) return false;
    return write_whole_file(folder / name, bytes).has_value();
}

// Puts the format byte that the image_decode target reads first in front of an encoded file: 0
// PNG, 1 JPEG, 2 BMP, 3 ICO.
std::string with_selector(uint8_t selector, const std::vector<uint8_t>& file) {
    std::string out(1, char(selector));
    out.append(file.begin(), file.end());
    return out;
}

// Red grows with x, green with y and blue follows x ^ y, so swapped channels or flipped rows would
// show. With alpha the top left pixel is fully transparent, and sums wrap at 256: at (31, 31) of a
// 32 × 32 image, 62 * 8 = 496 is stored as 240.
RgbaBitmap pattern(int32_t w, int32_t h, bool alpha) {
    RgbaBitmap image(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = uint8_t((x ^ y) * 16);
            p[3] = alpha ? uint8_t((x + y) * 8) : 255;
        }
    }
    return image;
}

// The smallest page with a version in its JSON-LD block. `extra` goes inside the JSON object right
// after the version, so it must bring its own leading comma.
std::string page(std::string_view version, std::string_view extra) {
    const std::string host(kUpdateSiteHost);
    return "<html><head><script type=\"application/ld+json\">{\"@type\":\"SoftwareApplication\",\"url\":\"https://" +
           host + "/apps/zelmot\",\"applicationVersion\":\"" + std::string(version) + "\"" + std::string(extra) +
           "}</script></head></html>";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Gathered with &=, which still runs the next put after a failure, so one bad file does not
    // stop the others.
    bool ok = true;

    const auto images = root / "image_decode";
    const RgbaBitmap small = pattern(7, 5, true), opaque = pattern(16, 9, false);
    ok &= put(images, "png-alpha", with_selector(0, *encode_png(small)));
    ok &= put(images, "jpeg", with_selector(1, *encode_jpeg(opaque, 75)));
    ok &= put(images, "bmp", with_selector(2, *encode_bmp(small)));
    const RgbaBitmap sizes[] = {pattern(16, 16, true), pattern(32, 32, true)};
    // The limit of 32 makes the 16 × 16 image a bitmap entry and the 32 × 32 one a PNG entry, so
    // one seed reaches both icon decoders.
    ok &= put(images, "ico-bitmap-and-png", with_selector(3, *encode_ico(sizes, 32)));
    // PNG bytes under the JPEG selector: decode_image turns them down by their signature.
    ok &= put(images, "png-named-jpeg", with_selector(1, *encode_png(opaque)));

    const auto settings = root / "settings_file";
    Settings changed = make_default_settings();
    changed.color = "#12AB34";
    changed.line_width = 28;
    changed.last_tool = "text";
    changed.ocr_language = "ru-RU";
    ok &= put(settings, "defaults", *serialize_settings(make_default_settings()));
    ok &= put(settings, "changed", *serialize_settings(changed));
    ok &= put(settings, "partial", "{\"color\": \"red\", \"line_width\": 99, \"unknown\": [1, {\"a\": null}]}");

    const auto pages = root / "update_page";
    const std::string digest(64, 'a');
    ok &= put(pages, "newer-with-installer",
              page("26.12.10.134", ",\"downloadUrl\":\"/api/app-releases/file/zelmot-" + digest + ".exe\""));
    ok &= put(pages, "older", page("v1.2.3.4", ""));
    // Two different versions in one input: a bare one on the first line and another in the page
    // after it.
    ok &= put(pages, "version-first-line", "26.12.10.134\n" + page("27.0.0.0", ""));

    const auto scenes = root / "annotation_scene";
    // width, height, count, then per object: kind, point count, points, colour, width, blur,
    // number, text length and text; then the crop.
    auto object = [](uint8_t kind, std::vector<uint8_t> points, std::string text) {
        std::string o;
        o += char(kind);
        // A point takes four bytes, so `two` holds 8 / 4 = 2 points and `three` holds 12 / 4 = 3.
        o += char(points.size() / 4);
        for (uint8_t b : points) o += char(b);
        o += "\xF0\x41\x41\xFF";     // colour
        // The explicit length keeps the zero bytes; built from the literal alone, the string would
        // end at the first of them.
        o += std::string("\x06\x00\x00\x00", 4);  // width 6
        o += std::string("\x00\x00\xa0\x41", 4);  // blur 20.0
        o += std::string("\x03\x00\x00\x00", 4);  // number 3
        // The length is one byte and counts bytes, not letters, so a text must stay below 256
        // bytes.
        o += char(text.size());
        o += text;
        return o;
    };
    const std::vector<uint8_t> two = {0x00, 0x04, 0x00, 0x04, 0x00, 0x0c, 0x00, 0x08};
    const std::vector<uint8_t> three = {0x00, 0x02, 0x00, 0x02, 0x00, 0x10, 0x00, 0x06, 0x00, 0x08, 0x00, 0x12};
    // One scene per object kind, 0 to 23, each 64 × 48 with a single object. Kind 0 gets three
    // points, the others two; only kind 18 carries text.
    for (uint8_t kind = 0; kind < 24; ++kind) {
        std::string scene = "\x40\x30";
        scene += char(1);
        scene += object(kind, kind == 0 ? three : two, kind == 18 ? "Привет\nмир" : "");
        scene += std::string("\x10\x10\x30\x20", 4);
        ok &= put(scenes, "kind-" + std::to_string(kind), scene);
    }
    if (!ok) std::fprintf(stderr, "fuzz_make_seeds: could not write every seed\n");
    return ok ? 0 : 1;
}
