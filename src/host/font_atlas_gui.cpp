/*
 * Bakes six faces into an atlas at device pixels and scales them back to points, so that text is
 * drawn at the size it was baked for. build_kit_atlas records the set under the atlas's address,
 * kit_fonts finds it through the current ImGui context, and forget_kit_atlas has to drop it when
 * the atlas goes.
 */
#include "host/font_atlas.h"

#include <unordered_map>

namespace zelmot {

namespace {

// Latin, Latin-1 (« » · ×), Cyrillic and the punctuation the interface uses (– — … №), and
// the replacement character for what a text holds beyond them.
const ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF, 0x0400, 0x04FF, 0x2013, 0x2014, 0x2026, 0x2026, 0x2116, 0x2116, 0xFFFD, 0xFFFD, 0,
};

std::unordered_map<const ImFontAtlas*, KitFonts>& fonts_by_atlas() {
    static std::unordered_map<const ImFontAtlas*, KitFonts> fonts;
    return fonts;
}

}  // namespace

KitFonts build_kit_atlas(ImFontAtlas& atlas, const KitFontFiles& files, float pixels_per_point) {
    const float ppp = pixels_per_point > 0 ? pixels_per_point : 1.0f;
    auto add = [&](std::string_view ttf, float points) {
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        cfg.FontDataOwnedByAtlas = false;
        ImFont* font = nullptr;
        if (ttf.empty()) {
            cfg.SizePixels = points * ppp;
            font = atlas.AddFontDefault(&cfg);
        } else {
            // The toolkit only reads the bytes; the caller keeps them alive.
            void* data = const_cast<char*>(ttf.data());
            font = atlas.AddFontFromMemoryTTF(data, int(ttf.size()), points * ppp, &cfg, kGlyphRanges);
        }
        // With 1.5 pixels per point the 15-point body is baked at 22.5 pixels and drawn at a scale
        // of 1 / 1.5, which is 15 points again.
        if (font) font->Scale = 1.0f / ppp;
        return font;
    };
    const std::string_view bold = files.bold.empty() ? files.regular : files.bold;
    KitFonts fonts;
    fonts.body = add(files.regular, look::kBodyTextSize);
    fonts.pill = add(files.regular, look::kPillTextSize);
    fonts.label = add(files.regular, look::kButtonLabelSize);
    fonts.title = add(files.regular, look::kCardTitleSize);
    fonts.product_name = add(files.regular, look::kMainProductNameSize);
    fonts.about_title = add(bold, look::kAboutProductNameSize);
    fonts_by_atlas()[&atlas] = fonts;
    return fonts;
}

const KitFonts& kit_fonts() {
    static const KitFonts none;
    auto& all = fonts_by_atlas();
    auto it = all.find(ImGui::GetIO().Fonts);
    // An ImGui context must be current here. An atlas that was not recorded yields the empty set,
    // and the lookup adds no entry for it.
    return it == all.end() ? none : it->second;
}

void forget_kit_atlas(const ImFontAtlas* atlas) { fonts_by_atlas().erase(atlas); }

}  // namespace zelmot
