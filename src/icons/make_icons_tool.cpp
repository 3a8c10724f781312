// Writes the application icon files from their drawing code:
//   zelmot_make_icons <resources folder> [<folder for PNG previews>]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "icons/app_icon_art.h"
#include "base/image_codecs.h"

namespace {

// Replaces an existing file. A failed open leaves the stream in a failed state in which the write
// does nothing, so the single test at the end covers both.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// Exits with 2 for a missing argument, 1 when a file could not be written and 0 on success.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <resources folder> [<preview folder>]\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir = argv[1];
    // The second icon is drawn and written only if the first one succeeded.
    bool ok = write_file(dir / "zelmot.ico", zelmot::app_icon_file()) &&
              write_file(dir / "zelmot-mono.ico", zelmot::app_icon_mono_file());
    if (ok && argc > 2) {
        std::filesystem::path preview = argv[2];
        // Also makes missing parent folders and accepts an existing one; the resources folder
        // itself is not created.
        std::filesystem::create_directories(preview);
        for (int n : zelmot::kAppIconSizes) {
            // After a failure the short circuit skips both drawing and writing of the remaining
            // sizes.
            ok = ok && write_file(preview / ("zelmot-" + std::to_string(n) + ".png"), zelmot::encode_png(zelmot::draw_app_icon(n)).value());
        }
        for (int n : zelmot::kMonoIconSizes) {
            ok = ok && write_file(preview / ("zelmot-mono-" + std::to_string(n) + ".png"), zelmot::encode_png(zelmot::draw_app_icon_mono(n)).value());
        }
    }
    if (!ok) {
        std::fprintf(stderr, "make_icons: could not write the icon files\n");
        return 1;
    }
    return 0;
}
