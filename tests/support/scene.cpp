/*
 * Turns a JSON description into a picture and moves pictures to and from PNG files. parse_scene
 * paints the background, reads the annotations and reports bad input as a text; render_scene then
 * draws those annotations over a copy of the background. test_font supplies a font for that
 * drawing, loaded once and shared. The stb decoder is compiled into this translation unit with
 * static linkage, so its functions can't clash with another copy in the program.
 */
#include "support/scene.h"

#include <nlohmann/json.hpp>

#include "base/image_codecs.h"
#include "base/color_text.h"
#include "base/platform.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace zelmot::test {

namespace {

using nlohmann::json;

// A description that isn't a string, as when the key is absent, gives an empty kind and leaves the
// picture white. So does a text that parse_color_text can't read.
RgbaBitmap background(const json& description, int32_t w, int32_t h) {
    RgbaBitmap image(w, h, {255, 255, 255, 255});
    const std::string kind = description.is_string() ? description.get<std::string>() : "";
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            if (kind == "gradient") {
                // Dividing by w - 1 lets the last column reach 255: with w 160, x 159 gives 159 *
                // 255 / 159. For a side of one pixel, max keeps the divisor at 1. Blue runs from
                // 96 to 159 and repeats along the diagonals.
                image.set(x, y, {uint8_t(x * 255 / std::max(w - 1, 1)), uint8_t(y * 255 / std::max(h - 1, 1)),
                                 uint8_t(96 + (x + y) % 64), 255});
            } else if (kind == "checker") {
                image.set(x, y, ((x / 8) + (y / 8)) % 2 ? Rgba8{60, 90, 140, 255} : Rgba8{230, 230, 230, 255});
            } else if (!kind.empty()) {
                if (auto c = parse_color_text(kind)) image.set(x, y, {c->r, c->g, c->b, 255});
            }
        }
    }
    return image;
}

std::expected<Rgba8, std::string> color_of(const json& c) {
    if (c.is_string()) {
        auto rgb = parse_color_text(c.get<std::string>());
        if (!rgb) return std::unexpected("bad colour " + c.dump());
        return Rgba8{rgb->r, rgb->g, rgb->b, 255};
    }
    // A non-number among the four makes get throw, which parse_scene's catch turns into its error
    // text.
    if (c.is_array() && c.size() == 4) {
        return Rgba8{c[0].get<uint8_t>(), c[1].get<uint8_t>(), c[2].get<uint8_t>(), c[3].get<uint8_t>()};
    }
    return std::unexpected("bad colour " + c.dump());
}

}  // namespace

std::expected<Scene, std::string> parse_scene(const std::string& json_text) {
    try {
        const json doc = json::parse(json_text);
        Scene scene;
        scene.image = background(doc.value("background", json()), doc.at("width").get<int32_t>(),
                                 doc.at("height").get<int32_t>());
        for (const json& a : doc.value("annotations", json::array())) {
            Annotation an;
            const std::string kind = a.at("kind").get<std::string>();
            an.kind = tool_from_settings(kind, a.value("arrow_style", std::string("Обычная")));
            // The tool's own id is compared with the text that chose it, so a kind that
            // tool_from_settings maps to some other tool is refused here.
            if (tool_info(an.kind).settings_id != kind) return std::unexpected("unknown kind " + kind);
            for (const json& p : a.at("points")) an.points.push_back({p.at(0).get<int32_t>(), p.at(1).get<int32_t>()});
            auto color = color_of(a.value("color", json("#F04141")));
            if (!color) return std::unexpected(color.error());
            an.color = *color;
            an.line_width = a.value("width", 4u);
            an.blur_strength = a.value("blur", 20.0f);
            an.number = a.value("number", 1);
            an.text = a.value("text", std::string());
            scene.annotations.push_back(std::move(an));
        }
        return scene;
    } catch (const std::exception& e) {
        // Malformed JSON, a missing width, height, kind or points, and a value of the wrong type
        // all throw inside the try and end up here.
        return std::unexpected(std::string("bad scene: ") + e.what());
    }
}

RgbaBitmap render_scene(const Scene& scene, const FontFace* font) {
    RgbaBitmap image = scene.image;
    for (const Annotation& an : scene.annotations) render_annotations(an, image, font);
    return image;
}

std::expected<RgbaBitmap, std::string> read_png(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    int w = 0, h = 0, channels = 0;
    // The final 4 asks stb for four channels whatever the file holds, so the copy below can rely
    // on w * h * 4 bytes.
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                int(bytes->size()), &w, &h, &channels, 4);
    if (!data) return std::unexpected(std::string("not a PNG: ") + stbi_failure_reason());
    RgbaBitmap image(w, h);
    std::copy(data, data + image.pixels.size(), image.pixels.begin());
    stbi_image_free(data);
    return image;
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, const RgbaBitmap& image) {
    const std::vector<uint8_t> png = encode_png(image).value();
    return write_whole_file(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

FontPtr test_font() {
    // Built at the first call and kept for the process. With neither font readable the result is
    // null, and that is kept too.
    static const FontPtr font = [] {
        std::optional<std::string> bytes = read_system_font();
        if (!bytes) {
            auto dejavu = read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
            if (dejavu) bytes = std::move(*dejavu);
        }
        return bytes ? FontFace::parse(std::move(*bytes)) : nullptr;
    }();
    return font;
}

}  // namespace zelmot::test
