/*
 * Builds the glyph set from a table of drawing functions and serves it by id or as a whole. Small
 * helpers wrap the vector shapes with the common stroke width, and the table pairs an id with the
 * function that composes its glyph from them. The first lookup makes store() run the whole table,
 * rasterising each glyph on its own canvas at one unit per pixel and keeping the bytes in static
 * storage. Later lookups read that storage, so the spans and pointers handed out stay valid while
 * the program runs.
 */
#include "icons/icon_set.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "icons/vector_raster.h"

namespace zelmot {

namespace {

using namespace vec;

// Line glyphs share one stroke width; every glyph stays inside 6..58 of the 64-pixel image.
// Straight strokes sit on even coordinates (mostly 2 modulo 4), so masks of 32 and 16
// pixels, the sizes of the tray menu, get crisp lines.
constexpr double W = 4.0;

// The points are the centre line of the stroke, so at width 4 a vertical line at x = 10 covers
// 8..12: one whole cell of a 16-pixel mask and two of a 32-pixel one.
Shape line(std::initializer_list<Vec2> pts, double width = W) { return polyline(std::vector<Vec2>(pts), width); }
// Also joins the last point back to the first. The result is still a stroke with an open middle; a
// filled area needs polygon instead.
Shape closed(std::initializer_list<Vec2> pts, double width = W) { return polyline(std::vector<Vec2>(pts), width, true); }
Shape all(std::initializer_list<Shape> parts) { return unite(std::vector<Shape>(parts)); }
// The box is the middle of the stroke, which reaches half the width to either side: an edge at x =
// 8 covers 6..10, already the outer limit for a glyph.
Shape frame(double x0, double y0, double x1, double y1, double r, double width = W) {
    return outline(rounded_rect(x0, y0, x1, y1, r), width);
}
// Reflects about the vertical line x = 32, so a point at x = 16 lands at 48.
Vec2 mirror(Vec2 p) { return {64 - p.x, p.y}; }

// An arrow that rises from the lower left, bends through a quarter circle and runs to the
// right into its head (redo); undo is its mirror image.
Shape curved_arrow(bool to_left) {
    // Points go through the mirror here, but angles can't: the arc needs its own range for each
    // direction.
    auto m = [&](Vec2 p) { return to_left ? mirror(p) : p; };
    Vec2 centre = m({34, 44});
    // Angles grow clockwise on screen because y points down. 180 to 270 runs from (16, 44) up to
    // (34, 26), where the straight parts join. Mirroring turns an angle a into 180 - a and swaps
    // the ends, hence 270 to 360, which keeps the start below the end as arc requires.
    Shape bend = to_left ? arc(centre, 18, 270, 360, W) : arc(centre, 18, 180, 270, W);
    return all({
        bend,
        line({m({16, 44}), m({16, 50})}),
        line({m({34, 26}), m({50, 26})}),
        line({m({42, 18}), m({50, 26}), m({42, 34})}),
    });
}

Shape speaker() { return closed({{10, 26}, {20, 26}, {30, 16}, {30, 48}, {20, 38}, {10, 38}}); }

// Gear outline: eight trapezoid teeth on a wheel, with a ring for the axle.
Shape gear() {
    // The points follow the wheel by increasing angle, four to a tooth: up at a - 16, across the
    // top from a - 9 to a + 9, down at a + 16. The next tooth starts at a + 29, which leaves 13
    // degrees of root between them. Changing the angles so that neighbours overlap would make the
    // outline cross itself.
    std::vector<Vec2> pts;
    const Vec2 c{32, 32};
    for (int t = 0; t < 8; ++t) {
        int a = t * 45;
        pts.push_back(on_circle(c, 16, a - 16));
        pts.push_back(on_circle(c, 23, a - 9));
        pts.push_back(on_circle(c, 23, a + 9));
        pts.push_back(on_circle(c, 16, a + 16));
    }
    return unite(outline(polygon(pts), W), ring(c, 6.5, W));
}

// A drop standing on its round end: a disc with the two tangents that meet at the tip.
Shape drop(Vec2 c, double r) {
    Vec2 tip{c.x, c.y - 2 * r};  // tangents meet 2r above the centre at 30 degrees
    // The tangent points lie 60 degrees either side of straight up (270), which gives -30 and 210.
    // The two edges through the centre c lie inside the disc, so they vanish in the union and an
    // outline of the drop shows one contour.
    std::vector<Vec2> cone = {tip, on_circle(c, r, -30), c, on_circle(c, r, 210)};
    return unite(disc(c, r), polygon(cone));
}

// One row of the table. The drawings are functions, not finished shapes, so no shape is built
// until store() calls them.
struct IconDrawing {
    std::string_view id;
    Shape (*shape)();
    Shape (*faint)();  // drawn at half opacity, or null
};

// One table: the ids in order and what each glyph is made of.
const IconDrawing kIconDrawings[] = {
    {"icon-action-about", [] { return all({ring({32, 32}, 22, W), disc({32, 21}, 3), line({{32, 29}, {32, 43}}, 4.5)}); }, nullptr},
    {"icon-action-clear",
     [] {
         return all({line({{13, 18}, {51, 18}}), line({{25, 17}, {26, 10}, {38, 10}, {39, 17}}), line({{18, 24}, {21, 54}, {43, 54}, {46, 24}}),
                     line({{26, 28}, {26, 46}}, 3.5), line({{38, 28}, {38, 46}}, 3.5)});
     },
     nullptr},
    {"icon-action-close", [] { return all({line({{18, 18}, {46, 46}}), line({{46, 18}, {18, 46}})}); }, nullptr},
    {"icon-action-copy",
     [] {
         // The back sheet is cut by the front one grown by 3. The front stroke reaches 2 outwards,
         // from 26 to 24, and the cut reaches 23, so a gap of one pixel separates the two sheets.
         Shape front = rounded_rect(26, 26, 54, 54, 6);
         return unite(subtract(frame(10, 10, 38, 38, 6), grow(front, 3)), outline(front, W));
     },
     nullptr},
    {"icon-action-exit", [] { return all({line({{30, 14}, {14, 14}, {14, 50}, {30, 50}}), line({{25, 32}, {52, 32}}), line({{42, 22}, {52, 32}, {42, 42}})}); },
     nullptr},
    {"icon-action-ocr",
     [] {
         return all({line({{10, 20}, {10, 10}, {20, 10}}), line({{44, 10}, {54, 10}, {54, 20}}), line({{54, 44}, {54, 54}, {44, 54}}),
                     line({{20, 54}, {10, 54}, {10, 44}}), line({{22, 22}, {42, 22}}), line({{22, 30}, {42, 30}}), line({{22, 38}, {34, 38}})});
     },
     nullptr},
    {"icon-action-open",
     [] {
         return all({line({{46, 26}, {46, 22}, {30, 22}, {25, 16}, {12, 16}, {12, 48}}), closed({{12, 48}, {20, 30}, {56, 30}, {48, 48}})});
     },
     nullptr},
    {"icon-action-pin",
     [] {
         // Drawn upright and then turned about the image centre. Positive angles turn clockwise on
         // screen, so the needle's end at (32, 54) comes to about (16, 48), the lower left.
         Shape pin = all({closed({{25, 11}, {39, 11}, {37, 25}, {45, 36}, {19, 36}, {27, 25}}), line({{32, 36}, {32, 54}})});
         return rotate(pin, {32, 32}, 45);
     },
     nullptr},
    {"icon-action-redo", [] { return curved_arrow(false); }, nullptr},
    {"icon-action-save",
     [] {
         return all({closed({{12, 12}, {44, 12}, {52, 20}, {52, 52}, {12, 52}}), line({{22, 12}, {22, 24}, {38, 24}, {38, 12}}),
                     line({{20, 52}, {20, 36}, {44, 36}, {44, 52}})});
     },
     nullptr},
    {"icon-action-screenshot",
     [] { return all({frame(8, 20, 56, 52, 7), line({{22, 20}, {26, 14}, {38, 14}, {42, 20}}), ring({32, 36}, 8.5, W), disc({47, 28}, 2.5)}); }, nullptr},
    {"icon-action-settings", [] { return gear(); }, nullptr},
    {"icon-action-show", [] { return all({frame(8, 12, 56, 42, 5), line({{32, 42}, {32, 50}}), line({{22, 52}, {42, 52}})}); }, nullptr},
    {"icon-action-speaker-off", [] { return all({speaker(), line({{40, 22}, {53, 42}})}); }, nullptr},
    {"icon-action-speaker-on", [] { return all({speaker(), arc({30, 32}, 10, -45, 45, W), arc({30, 32}, 19, -50, 50, W)}); }, nullptr},
    {"icon-action-stop", [] { return rounded_rect(16, 16, 48, 48, 7); }, nullptr},
    {"icon-action-undo", [] { return curved_arrow(true); }, nullptr},
    {"icon-action-video", [] { return all({frame(8, 18, 42, 46, 6), closed({{42, 28}, {54, 20}, {54, 44}, {42, 36}})}); }, nullptr},
    {"icon-menu-chevron", [] { return line({{18, 25}, {32, 39}, {46, 25}}, 6.5); }, nullptr},
    {"icon-tool-arrow", [] { return all({line({{21, 43}, {46, 18}}), line({{31, 18}, {46, 18}, {46, 33}}), disc({17, 47}, 5)}); }, nullptr},
    {"icon-tool-blur", [] { return all({outline(drop({27, 38}, 14), W), line({{47, 28}, {55, 28}}), line({{47, 38}, {53, 38}})}); }, nullptr},
    {"icon-tool-bubble",
     [] { return outline(unite(rounded_rect(10, 12, 54, 42, 10), polygon(std::vector<Vec2>{{19, 38}, {16, 54}, {33, 38}})), W); }, nullptr},
    {"icon-tool-circle", [] { return ring({32, 32}, 21, W); }, nullptr},
    {"icon-tool-diamond", [] { return closed({{32, 9}, {55, 32}, {32, 55}, {9, 32}}); }, nullptr},
    {"icon-tool-eyedropper",
     [] {
         Shape pipette = all({rounded_rect(26, 6, 38, 21, 6), line({{21, 23}, {43, 23}}), frame(28, 23, 36, 47, 3, 3.5), line({{32, 47}, {32, 55}}, 3.5)});
         return rotate(pipette, {32, 32}, 45);
     },
     nullptr},
    {"icon-tool-filled", [] { return rounded_rect(12, 16, 52, 48, 7); }, nullptr},
    {"icon-tool-line", [] { return all({line({{17, 47}, {47, 17}}), disc({17, 47}, 5), disc({47, 17}, 5)}); }, nullptr},
    {"icon-tool-numbers", [] { return all({ring({32, 32}, 22, W), line({{26, 25}, {34, 20}, {34, 44}}), line({{26, 44}, {40, 44}})}); }, nullptr},
    {"icon-tool-pen",
     [] {
         Shape pencil = all({closed({{27, 6}, {37, 6}, {37, 38}, {32, 48}, {27, 38}}), line({{27, 13}, {37, 13}})});
         return rotate(pencil, {32, 27}, 45);
     },
     [] { return line({{10, 55}, {54, 55}}); }},
    {"icon-tool-rectangle", [] { return frame(10, 16, 54, 48, 3); }, nullptr},
    {"icon-tool-remove",
     [] {
         // Only the eraser is turned, counter-clockwise for the negative angle; the base line
         // joins afterwards and stays level.
         Shape eraser = all({frame(11, 23, 53, 41, 5), line({{25, 23}, {25, 41}})});
         return unite(rotate(eraser, {32, 30}, -40), line({{22, 54}, {50, 54}}));
     },
     nullptr},
    {"icon-tool-rounded", [] { return frame(10, 16, 54, 48, 12); }, nullptr},
    {"icon-tool-select",
     [] { return closed({{19, 9}, {19, 49}, {29, 40}, {36, 54}, {42, 51}, {35, 37}, {48, 37}}, 3.5); }, nullptr},
    {"icon-tool-smile",
     [] { return all({ring({32, 32}, 22, W), disc({24.5, 26}, 3), disc({39.5, 26}, 3), arc({32, 32}, 12, 30, 150, W)}); }, nullptr},
    {"icon-tool-text", [] { return all({line({{32, 14}, {32, 50}}), line({{22, 14}, {42, 14}}), line({{22, 50}, {42, 50}})}); }, nullptr},
    {"icon-tool-triangle", [] { return closed({{32, 11}, {55, 50}, {9, 50}}); }, nullptr},
};
constexpr size_t kIconCount = std::size(kIconDrawings);

// Owns the pixels and the assets whose spans point into them. Moving the store keeps the pixel
// buffer in place, but a copy would have assets that still refer to the buffer of the source.
struct IconStore {
    std::vector<std::array<uint8_t, kIconBytes>> pixels;
    std::vector<IconAsset> assets;
};

// The function-local static is initialised once even when several threads arrive together: the
// others wait until the set is complete. After that it is const, so reading needs no lock.
const IconStore& store() {
    static const IconStore s = [] {
        IconStore out;
        // Sized in full before a span is taken, since growing the vector later would move the
        // arrays and leave the spans dangling.
        out.pixels.resize(kIconCount);
        for (size_t i = 0; i < kIconCount; ++i) {
            Canvas canvas(kIconSide, kIconSide, 1.0);
            // The faint part goes first so that the full-strength shape lies over it. Half opacity
            // ends as the byte 128 where the shape covers the pixel completely.
            if (kIconDrawings[i].faint) canvas.fill(kIconDrawings[i].faint(), Paint::solid({1, 1, 1, 0.5}));
            canvas.fill(kIconDrawings[i].shape(), Paint::solid({1, 1, 1, 1}));
            // The glyph takes its four channels from the canvas alpha, so the paint colour has no
            // effect here, just its opacity. The canvas yields 64 · 64 · 4 bytes, the exact size
            // of the array they are copied into.
            RgbaBitmap glyph = canvas.to_white_glyph();
            std::copy(glyph.pixels.begin(), glyph.pixels.end(), out.pixels[i].begin());
        }
        for (size_t i = 0; i < kIconCount; ++i) {
            // The id views a string literal of the table, which lives as long as the program, so
            // it is not copied.
            out.assets.push_back({kIconDrawings[i].id, std::span<const uint8_t, kIconBytes>(out.pixels[i])});
        }
        return out;
    }();
    return s;
}

}  // namespace

std::span<const IconAsset> icon_set() { return store().assets; }

// A linear search that doesn't depend on the table's order. The match is exact, and the pointer
// refers to the static store, so callers may keep it.
const IconAsset* find_icon(std::string_view id) {
    for (const IconAsset& icon : icon_set()) {
        if (icon.id == id) return &icon;
    }
    return nullptr;
}

// For ids fixed in the code. Where an id may be absent, find_icon is the one to call, because it
// reports that with null.
const IconAsset& icon_asset(std::string_view id) {
    const IconAsset* icon = find_icon(id);
    assert(icon && "unknown icon id");
    return *icon;
}

}  // namespace zelmot
