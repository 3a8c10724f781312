// Test tool: renders a JSON scene of annotations (see scene.h) and writes it as a PNG, so
// that the editor's golden images can be made, looked at and compared.
//   zelmot_render_scene <scene.json> <out.png> [font.ttf]
#include <cstdio>

#include "base/platform.h"
#include "support/scene.h"

int main(int argc, char** argv) {
    using namespace zelmot;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: zelmot_render_scene <scene.json> <out.png> [font.ttf]\n");
        return 2;
    }
    auto text = read_whole_file(argv[1]);
    if (!text) {
        std::fprintf(stderr, "%s\n", text.error().c_str());
        return 1;
    }
    auto scene = test::parse_scene(*text);
    if (!scene) {
        std::fprintf(stderr, "%s\n", scene.error().c_str());
        return 1;
    }
    FontPtr font = test::test_font();
    if (argc == 4) {
        auto bytes = read_whole_file(argv[3]);
        font = bytes ? FontFace::parse(std::move(*bytes)) : nullptr;
        if (!font) {
            std::fprintf(stderr, "not a usable font: %s\n", argv[3]);
            return 1;
        }
    }
    auto written = test::write_png(argv[2], test::render_scene(*scene, font.get()));
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
