// Golden images: tests/data/editor/<name>.png is the drawing of scenes/<name>.json. After a
// deliberate change of the drawing, make them again with the test tool:
//   for f in tests/data/editor/scenes/*.json; do
//     build/native/tests/editor/zelmot_render_scene "$f" "tests/data/editor/$(basename "$f" .json).png"
//   done
// and look at every changed image before committing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "editor/annotation_render.h"
#include "editor/fast_blur.h"
#include "editor/pixel_raster.h"
#include "base/platform.h"
#include "support/scene.h"

namespace zelmot {
namespace {

// Checks how annotations are drawn by comparing bitmaps pixel for pixel. Most tests build an
// annotation with make, render it over white with draw, and compare the result with an expected
// bitmap. That bitmap comes from a stored PNG, from direct calls to the drawing primitives, or
// from a slow reference such as reference_blur. Blur and removal tests mostly start from seeded
// noise or a flat colour instead, so that stray changes or rounding drift show up. The blur limits
// are shared state that outlasts a call, so tests that change them hold a BlurLimitsReset.
const std::filesystem::path kData = std::filesystem::path(ZELMOT_TEST_DATA) / "editor";
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kRed{240, 65, 65, 255};

// Sets a blur strength and a number whatever the kind, so one helper serves every tool. Tests that
// depend on those values, or on the text, overwrite them before drawing.
Annotation make(Tool kind, std::vector<ImagePoint> points, uint32_t width = 4, Rgba8 color = kRed) {
    Annotation an;
    an.kind = kind;
    an.points = std::move(points);
    an.line_width = width;
    an.color = color;
    an.blur_strength = 20.0f;
    an.number = 1;
    return an;
}

// The bitmap starts opaque white, so a pixel the drawing leaves alone compares equal to kWhite.
// With the default null font, text draws nothing and a badge draws only its disc.
RgbaBitmap draw(const Annotation& an, int32_t w = 64, int32_t h = 64, const FontFace* font = nullptr) {
    RgbaBitmap b(w, h, kWhite);
    render_annotations(an, b, font);
    return b;
}

// Each comparison adds 0 or 1, so a pixel that differs in several channels still counts once.
size_t changed_pixels(const RgbaBitmap& a, const RgbaBitmap& b) {
    size_t n = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(Goldens, EverySceneDrawsItsImageByteForByte) {
    const FontPtr font = test::test_font();
    ASSERT_TRUE(font) << "no test font";
    size_t scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData / "scenes")) {
        // Other files in the folder are passed over before the count, so they cannot help to reach
        // the minimum checked after the loop.
        if (entry.path().extension() != ".json") continue;
        ++scenes;
        const std::string name = entry.path().stem().string();
        auto text = read_whole_file(entry.path());
        // A scene or image that cannot be read ends the whole test here, while a mere difference
        // in pixels is recorded below and the loop goes on to the next scene.
        ASSERT_TRUE(text) << text.error();
        auto scene = test::parse_scene(*text);
        ASSERT_TRUE(scene) << name << ": " << scene.error();
        auto golden = test::read_png(kData / (name + ".png"));
        ASSERT_TRUE(golden) << name << ": " << golden.error();
        const RgbaBitmap got = test::render_scene(*scene, font.get());
        // Comparing inside EXPECT_TRUE keeps a failure down to the scene's name and a pixel count;
        // EXPECT_EQ would also try to print both bitmaps.
        EXPECT_TRUE(got == *golden) << name << ": " << changed_pixels(got, *golden) << " pixels differ";
    }
    // Without this floor an empty scenes folder would pass, since the loop would compare nothing.
    EXPECT_GE(scenes, 22u);  // one per kind of annotation
}

TEST(Rendering, DegenerateStrokesOfTheShapes) {
    struct Case {
        const char* name;
        Annotation an;
        // A plain function pointer is enough because the lambdas below capture nothing; each
        // expected image is built only when its case is reached.
        RgbaBitmap (*want)();
    } cases[] = {
        {"pen of one point draws nothing", make(Tool::Pen, {{20, 20}}, 8), [] { return RgbaBitmap(64, 64, kWhite); }},
        {"line of one point is a disc", make(Tool::Line, {{20, 20}}, 9),
         [] {
             // The disc's radius is half the line width rounded down: width 9 gives 4.
             RgbaBitmap b(64, 64, kWhite);
             fill_circle(b, 20, 20, 4, kRed);
             return b;
         }},
        {"rectangle of one pixel is a disc", make(Tool::Rectangle, {{10, 10}, {10, 10}}, 6),
         [] {
             RgbaBitmap b(64, 64, kWhite);
             fill_circle(b, 10, 10, 3, kRed);
             return b;
         }},
        {"filled rectangle covers the box's pixels", make(Tool::FilledRectangle, {{12, 11}, {10, 10}}),
         [] {
             // The corners are given in reverse and both belong to the box: x 10 to 12 and y 10 to
             // 11 make 3 by 2 pixels. The line width of 4 adds nothing around them.
             RgbaBitmap b(64, 64, kWhite);
             for (int y = 10; y <= 11; ++y)
                 for (int x = 10; x <= 12; ++x) b.set(x, y, kRed);
             return b;
         }},
        {"arrow from a pixel to itself draws nothing", make(Tool::ArrowWide, {{30, 30}, {30, 30}}),
         [] { return RgbaBitmap(64, 64, kWhite); }},
    };
    for (const Case& c : cases) EXPECT_EQ(draw(c.an), c.want()) << c.name;
}

TEST(Rendering, RoundedCornersAndTheBubbleTail) {
    struct Case {
        ImagePoint a, b;
        // The radius expected for boxes whose shorter sides are 30, 200 and 3 pixels.
        int32_t radius;
    } cases[] = {{{10, 10}, {110, 40}, 7}, {{5, 5}, {205, 205}, 16}, {{40, 40}, {43, 60}, 0}};
    for (const Case& c : cases) {
        // This bitmap is used twice, so the order matters: the bare outline is compared with the
        // rounded rectangle first, then the tail is added to it for the bubble.
        RgbaBitmap want(220, 240, kWhite);
        draw_closed_polyline(want, rounded_rect_points(c.a.x, c.a.y, c.b.x, c.b.y, c.radius), kRed, 3);
        EXPECT_EQ(draw(make(Tool::RoundedRectangle, {c.a, c.b}, 3), 220, 240), want) << c.radius;
        // The tail runs from the middle of the bottom edge to a point 12 rows below it, one radius
        // in from the left. For the first box that is from (60, 40) to (17, 52).
        draw_thick_segment(want, (c.a.x + c.b.x) / 2, c.b.y, c.a.x + c.radius, c.b.y + 12, kRed, 3);
        // The corners are swapped here, so the bubble must sort them itself to match.
        EXPECT_EQ(draw(make(Tool::SpeechBubble, {c.b, c.a}, 3), 220, 240), want) << c.radius;
    }
    const RgbaBitmap bubble = draw(make(Tool::SpeechBubble, {{10, 10}, {110, 40}}, 1), 130, 60);
    EXPECT_EQ(bubble.at(17, 52), kRed);  // tail end: left + r, bottom + 12
    // At width 1 the tail must stop exactly at row 52, so the whole row below it stays white.
    for (int x = 0; x < 130; ++x) EXPECT_EQ(bubble.at(x, 53), kWhite) << x;
}

TEST(Rendering, TranslucentColoursAreUnpremultipliedAndWrittenWithoutBlending) {
    struct Case {
        // Stored channels are premultiplied, so each is multiplied by 255 / alpha and rounded: 64
        // at alpha 128 gives 127.5, hence 128. Results above 255 are capped, as with 200 at alpha
        // 100, which would give 510. Alpha 0 leaves the colour as it is, since there is nothing to
        // divide by.
        Rgba8 stored, drawn;
    } cases[] = {
        {{64, 0, 32, 128}, {128, 0, 64, 128}},
        {{200, 10, 0, 100}, {255, 26, 0, 100}},
        {{1, 2, 3, 255}, {1, 2, 3, 255}},
        {{9, 9, 9, 0}, {9, 9, 9, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawing_color(c.stored), c.drawn);
        // The pixel lies inside the box on opaque white. Finding the drawn colour there with its
        // own alpha shows that it replaced the background; blending would have let white through.
        EXPECT_EQ(draw(make(Tool::FilledRectangle, {{3, 3}, {5, 5}}, 1, c.stored)).at(4, 4), c.drawn);
    }
}

// A test image with detail everywhere, so that a changed pixel shows.
RgbaBitmap noise(int32_t w, int32_t h, uint32_t seed) {
    // The standard fixes this generator's sequence, so a seed gives the same image on every
    // platform. Alpha is random too, so errors in that channel are also seen.
    std::mt19937 rng(seed);
    RgbaBitmap b(w, h);
    for (uint8_t& v : b.pixels) v = uint8_t(rng());
    return b;
}

TEST(Blur, ChangesOnlyTheClampedRegionAndSeesNothingOutsideIt) {
    struct Case {
        ImagePoint a, b;
        float strength;
        // The corners may come in either order, as in the third case, and the box is cut to the 64
        // by 48 bitmap: a corner at (90, 70) ends at (63, 47).
        int32_t x0, y0, x1, y1;  // the region that may change, inclusive
    } cases[] = {
        {{10, 12}, {40, 30}, 20.0f, 10, 12, 40, 30},
        {{50, 40}, {90, 70}, 35.0f, 50, 40, 63, 47},  // past the right and bottom edges
        {{30, 5}, {0, 0}, 5.0f, 0, 0, 30, 5},
    };
    for (const Case& c : cases) {
        const RgbaBitmap before = noise(64, 48, 7);
        RgbaBitmap after = before;
        Annotation an = make(Tool::Blur, {c.a, c.b});
        an.blur_strength = c.strength;
        render_annotations(an, after, nullptr);
        size_t inside_changed = 0;
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                if (!inside) {
                    EXPECT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
                }
                inside_changed += inside && after.at(x, y) != before.at(x, y);
            }
        }
        // Without this, a blur that did nothing would satisfy every check outside the region.
        EXPECT_GT(inside_changed, 0u);
        // Changing what lies outside the region changes nothing inside it.
        RgbaBitmap other = noise(64, 48, 8);
        // Gives the region its original pixels amid different noise. If the blur read even one
        // pixel beyond the region's edge, the two results would differ along that edge. The + 1 is
        // needed because the bounds are inclusive.
        paste_image(other, sub_image(before, c.x0, c.y0, c.x1 - c.x0 + 1, c.y1 - c.y0 + 1), c.x0, c.y0);
        render_annotations(an, other, nullptr);
        EXPECT_EQ(sub_image(other, c.x0, c.y0, c.x1 - c.x0 + 1, c.y1 - c.y0 + 1),
                  sub_image(after, c.x0, c.y0, c.x1 - c.x0 + 1, c.y1 - c.y0 + 1));
    }
}

// Puts the blur's defaults back when a test that narrows them ends.
struct BlurLimitsReset {
    // Runs on every way out of the test, including a failed ASSERT. Without it, later tests would
    // blur with whatever vector level and thread count were set last.
    ~BlurLimitsReset() { set_blur_limits(BlurVectors::Avx2, 0); }
};

TEST(Blur, KeepsAUniformAreaUniform) {
    // The average of equal values must be that exact value, so any rounding drift over the
    // repeated passes shows as an off-by-one. The largest sigma needs boxes far wider than the
    // bitmap, which tests the repeated edge pixels.
    for (float sigma : {0.5f, 1.65f, 5.0f, 20.0f, 35.0f, 500.0f}) {
        RgbaBitmap b(70, 40, {17, 130, 250, 201});
        const RgbaBitmap before = b;
        fast_gaussian_blur(b, sigma);
        EXPECT_EQ(b, before) << sigma;
    }
}

// The plain form of the same passes, with ordinary rounded division.
RgbaBitmap reference_blur(RgbaBitmap img, float sigma) {
    // Runs all the horizontal passes, then all the vertical ones. Each pass reads the finished
    // result of the one before and writes to a separate bitmap, so no sum mixes old and new
    // pixels.
    for (int axis = 0; axis < 2; ++axis) {
        for (int32_t width : gaussian_box_widths(sigma)) {
            // Box widths are odd, so a window from -r to r holds exactly width samples: 39 gives r
            // = 19. Width 1 gives r = 0 and leaves the image unchanged.
            const int32_t r = (width - 1) / 2;
            RgbaBitmap out = img;
            for (int32_t y = 0; y < img.height; ++y) {
                for (int32_t x = 0; x < img.width; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        uint32_t sum = 0;
                        for (int32_t k = -r; k <= r; ++k) {
                            // Positions past an edge repeat the edge pixel, so the divisor stays
                            // the full width everywhere.
                            const int32_t sx = axis == 0 ? std::clamp(x + k, 0, img.width - 1) : x;
                            const int32_t sy = axis == 1 ? std::clamp(y + k, 0, img.height - 1) : y;
                            sum += img.row(sy)[size_t(sx) * 4 + size_t(c)];
                        }
                        // Adding half the width first rounds to nearest: with width 3, a sum of 11
                        // gives 12 / 3 = 4, where plain division would give 3.
                        out.row(y)[size_t(x) * 4 + size_t(c)] = uint8_t((sum + uint32_t(width) / 2) / uint32_t(width));
                    }
                }
            }
            img = std::move(out);
        }
    }
    return img;
}

TEST(Blur, BoxesApproachTheGaussianAndRunningSumsMatchThePlainForm) {
    // A box of width w has variance (w * w - 1) / 12, and variances add over passes. Here (1520 +
    // 1520 + 1680) / 12 is about 393, close to the wanted 20 * 20 = 400.
    EXPECT_EQ(gaussian_box_widths(20.0f), (std::array<int32_t, 3>{39, 39, 41}));
    EXPECT_EQ(gaussian_box_widths(1.65f), (std::array<int32_t, 3>{3, 3, 5}));
    EXPECT_EQ(gaussian_box_widths(0.1f), (std::array<int32_t, 3>{1, 1, 1}));
    const BlurLimitsReset reset;
    for (float sigma : {1.65f, 5.0f, 20.0f, 35.0f, 80.0f, 100.0f}) {
        const RgbaBitmap start = noise(45, 23, 3);
        const RgbaBitmap want = reference_blur(start, sigma);
        // Every vector level must give the reference's exact bytes; a difference of one in a
        // single channel fails.
        for (BlurVectors vectors : {BlurVectors::None, BlurVectors::Sse2, BlurVectors::Avx2}) {
            set_blur_limits(vectors, 0);
            RgbaBitmap got = start;
            fast_gaussian_blur(got, sigma);
            EXPECT_EQ(got, want) << sigma << " " << int(vectors);
        }
    }
}

// Large enough for several threads; edges that do not fall on whole vectors or bands.
TEST(Blur, ThreadsAndVectorCodeGiveThePlainBytes) {
    const BlurLimitsReset reset;
    const RgbaBitmap start = noise(731, 529, 4);
    for (float sigma : {3.0f, 35.0f, 100.0f}) {
        // The baseline uses no vector code and a single thread. The runs below must reproduce it
        // whatever the split of the work.
        set_blur_limits(BlurVectors::None, 1);
        RgbaBitmap want = start;
        // The region leaves a border of 5 columns on the left, 3 on the right, 3 rows above and 5
        // below. The whole bitmap is compared, so writes into that border are caught too.
        fast_gaussian_blur_region(want, 5, 3, 723, 521, sigma);
        for (unsigned threads : {0u, 3u}) {
            set_blur_limits(BlurVectors::Avx2, threads);
            RgbaBitmap got = start;
            fast_gaussian_blur_region(got, 5, 3, 723, 521, sigma);
            EXPECT_TRUE(got == want) << sigma << " " << threads << ": " << changed_pixels(got, want) << " differ";
        }
    }
}

TEST(Blur, ARegionBlursAsIfCutOutAndPutBack) {
    struct Case {
        int32_t x, y, w, h;
        // Covers the whole bitmap, a single column and a single row at its edges, and a region far
        // smaller than its blur boxes.
        float sigma;
    } cases[] = {{3, 4, 30, 17, 20.0f}, {0, 0, 64, 48, 1.65f}, {63, 0, 1, 48, 35.0f}, {10, 47, 40, 1, 5.0f},
                 {5, 5, 7, 9, 200.0f}};
    for (const Case& c : cases) {
        RgbaBitmap got = noise(64, 48, 9);
        RgbaBitmap want = got;
        // Once cut out, the part has only its own edges to repeat, which is how the region's
        // border must behave in the in-place call.
        RgbaBitmap part = sub_image(want, c.x, c.y, c.w, c.h);
        fast_gaussian_blur(part, c.sigma);
        paste_image(want, part, c.x, c.y);
        fast_gaussian_blur_region(got, c.x, c.y, c.w, c.h, c.sigma);
        EXPECT_EQ(got, want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    RgbaBitmap outside = noise(20, 20, 2);
    const RgbaBitmap same = outside;
    // A region that is not wholly inside the bitmap is ignored rather than cut to fit: 15 + 10
    // passes 20, and the next one starts at -1. A caller with an overhanging box has to clamp it
    // first.
    fast_gaussian_blur_region(outside, 15, 15, 10, 10, 20.0f);
    fast_gaussian_blur_region(outside, -1, 0, 5, 5, 20.0f);
    EXPECT_EQ(outside, same);
}

TEST(Removal, FillsOnlyTheBrushFromItsSurroundings) {
    // Width 4: brush radius 4, so only pixels within that disc may change.
    RgbaBitmap before = noise(40, 40, 5);
    RgbaBitmap after = before;
    render_annotations(make(Tool::Removal, {{20, 20}}, 4), after, nullptr);
    // Serves only as a mask: red marks the pixels the brush covers, and everything else must be
    // untouched.
    RgbaBitmap brush(40, 40);
    fill_circle(brush, 20, 20, 4, kRed);
    size_t changed = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            if (brush.at(x, y) != kRed) {
                EXPECT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
            }
            changed += after.at(x, y) != before.at(x, y);
        }
    }
    // A disc of radius 4 covers about 50 pixels. The lower bound leaves room for some to be filled
    // with the value they already had.
    EXPECT_GT(changed, 30u);

    struct Case {
        std::vector<ImagePoint> points;
        uint32_t width;
    } cases[] = {{{{20, 20}}, 4}, {{{5, 5}, {30, 12}, {33, 35}}, 9}, {{{0, 0}, {39, 39}}, 2}};
    // Filling from uniform surroundings must give back the same colour, also along a bent stroke
    // and where the brush hangs over the bitmap's corners.
    for (const Case& c : cases) {
        RgbaBitmap uniform(40, 40, {90, 120, 30, 255});
        const RgbaBitmap same = uniform;
        render_annotations(make(Tool::Removal, c.points, c.width), uniform, nullptr);
        EXPECT_EQ(uniform, same);
    }
}

TEST(Removal, OverTwoColoursGivesOnlyColoursBetweenThem) {
    const Rgba8 left{10, 200, 40, 255}, right{250, 20, 160, 255};
    RgbaBitmap b(60, 30);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 60; ++x) b.set(x, y, x < 30 ? left : right);
    // The stroke runs from x = 20 to 40, across the colour boundary at x = 30, so the fill has
    // both colours around it.
    render_annotations(make(Tool::Removal, {{20, 15}, {40, 15}}, 8), b, nullptr);
    bool mixed = false;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            const Rgba8 p = b.at(x, y);
            // Green falls from left to right, 200 to 20, while red and blue rise, so its bounds
            // are the other way round.
            EXPECT_TRUE(p.r >= left.r && p.r <= right.r && p.g <= left.g && p.g >= right.g && p.b >= left.b &&
                        p.b <= right.b && p.a == 255)
                << x << "," << y;
            mixed = mixed || (p != left && p != right);
        }
    }
    // Leaving the image untouched would also keep every pixel within the bounds; at least one
    // blended pixel proves that the fill happened.
    EXPECT_TRUE(mixed);
}

TEST(Text, LinesArePlacedAsTheyAreSplit) {
    const FontPtr font = test::test_font();
    ASSERT_TRUE(font);
    const uint32_t w = 3;
    const float s = 2.0f * w + 14;
    const int32_t step = int32_t(1.0f * s * 1.24f), step2 = int32_t(2.0f * s * 1.24f);
    auto text = [&](std::string body) {
        Annotation an = make(Tool::Text, {{6, 4}}, w, {20, 40, 200, 255});
        an.text = std::move(body);
        return draw(an, 120, 100, font.get());
    };
    // Builds the expected image by drawing each line on its own at a given offset, without going
    // through the splitting under test.
    auto lines = [&](std::initializer_list<std::pair<const char*, int32_t>> placed) {
        RgbaBitmap b(120, 100, kWhite);
        for (const auto& [line, dy] : placed) draw_text(b, *font, 6, 4 + dy, s, line, {20, 40, 200, 255});
        return b;
    };
    EXPECT_EQ(text("Ab\nЖя"), lines({{"Ab", 0}, {"Жя", step}}));
    EXPECT_EQ(text("Ab\r\nЖя"), lines({{"Ab", 0}, {"Жя", step}}));
    EXPECT_EQ(text("Ab\n"), lines({{"Ab", 0}}));
    // An empty line draws nothing but still takes its place, so the next line moves down by two
    // steps.
    EXPECT_EQ(text("Ab\n\nЖя"), lines({{"Ab", 0}, {"Жя", step2}}));
    // If no glyphs were drawn at all, the comparisons above would match blank against blank.
    EXPECT_NE(text("Ab"), RgbaBitmap(120, 100, kWhite));

    EXPECT_EQ(text_lines("a\r\nb\n"), (std::vector<std::string_view>{"a", "b"}));
    // A carriage return is dropped only as part of a line break; a lone one at the end stays in
    // the text.
    EXPECT_EQ(text_lines("a\n\nb\r"), (std::vector<std::string_view>{"a", "", "b\r"}));
    EXPECT_EQ(text_lines(""), (std::vector<std::string_view>{""}));

    Annotation no_font = make(Tool::Text, {{6, 4}}, w);
    no_font.text = "Ab";
    EXPECT_EQ(draw(no_font), RgbaBitmap(64, 64, kWhite));
}

TEST(Badge, DiscOfWidthPlusElevenAndCentredDigits) {
    const FontPtr font = test::test_font();
    ASSERT_TRUE(font);
    Annotation an = make(Tool::Numbering, {{40, 40}}, 4);
    an.number = 10;
    RgbaBitmap disc(80, 80, kWhite);
    fill_circle(disc, 40, 40, 15, kRed);
    EXPECT_EQ(draw(an, 80, 80), disc);  // no font: the disc alone

    RgbaBitmap want = disc;
    // The digits are centred by their measured box using whole-pixel halves: a width of 21 would
    // start at 40 - 10 = 30.
    const Size size = measure_text(*font, 18.75f, "10");
    draw_text(want, *font, 40 - size.width / 2, 40 - size.height / 2, 18.75f, "10", kBadgeDigits);
    EXPECT_EQ(draw(an, 80, 80, font.get()), want);
    EXPECT_NE(want, disc);
}

TEST(Smiley, FaceEyesAndMouthAtWidthOne) {
    // D = 15: rim from 13 to 15, eyes of radius 1 at (a -+ 5, b - 3), mouth radius 10.
    const int a = 30, b = 30;
    // Offsets from the face's centre, with the colour each of the three faces must have there.
    // Probes just outside a feature matter as much as those on it, since they pin down its size.
    struct Probe {
        int dx, dy;
        Rgba8 happy, wink, surprised;
    } probes[] = {
        {14, 0, kSmileyOutline, kSmileyOutline, kSmileyOutline},  // rim
        {0, -15, kSmileyOutline, kSmileyOutline, kSmileyOutline},
        {12, 0, kSmileyFace, kSmileyFace, kSmileyFace},
        {0, 16, kWhite, kWhite, kWhite},
        {-5, -3, kSmileyOutline, kSmileyOutline, kSmileyOutline},  // left eye and its plus shape
        {-5, -4, kSmileyOutline, kSmileyOutline, kSmileyOutline},
        {-4, -4, kSmileyFace, kSmileyFace, kSmileyFace},
        {5, -3, kSmileyOutline, kSmileyOutline, kSmileyOutline},
        {5, -4, kSmileyOutline, kSmileyOutline, kSmileyOutline},
        {3, -3, kSmileyFace, kSmileyOutline, kSmileyFace},  // the wink: a line from a + 3 to a + 7
        {8, -3, kSmileyFace, kSmileyOutline, kSmileyFace},  // with round ends of radius 1
        {5, -5, kSmileyFace, kSmileyFace, kSmileyFace},
        {1, -3, kSmileyFace, kSmileyFace, kSmileyFace},
        {0, 10, kSmileyOutline, kSmileyOutline, kSmileyFace},  // mouth arc at 90 degrees
        {0, 5, kSmileyFace, kSmileyFace, kSmileyOutline},      // the surprised mouth: centre b + 5, radius 3
    };
    // This face is given a different colour from the others yet must show the same fixed ones, so
    // the annotation's colour has no effect.
    const RgbaBitmap happy = draw(make(Tool::SmileyHappy, {{a, b}}, 1, {1, 2, 3, 255}));
    const RgbaBitmap wink = draw(make(Tool::SmileyWink, {{a, b}}, 1));
    const RgbaBitmap surprised = draw(make(Tool::SmileySurprised, {{a, b}}, 1));
    for (const Probe& p : probes) {
        EXPECT_EQ(happy.at(a + p.dx, b + p.dy), p.happy) << p.dx << "," << p.dy;
        EXPECT_EQ(wink.at(a + p.dx, b + p.dy), p.wink) << p.dx << "," << p.dy;
        EXPECT_EQ(surprised.at(a + p.dx, b + p.dy), p.surprised) << p.dx << "," << p.dy;
    }
    // The sad mouth hangs from a centre D / 2 below: its arc's top is at b + 7 - 10.
    const RgbaBitmap sad = draw(make(Tool::SmileySad, {{a, b}}, 1));
    EXPECT_EQ(sad.at(a, b + 7 - 10), kSmileyOutline);
    // The happy face has its mouth at this point, so a sad face drawn with the wrong arc fails
    // here.
    EXPECT_EQ(sad.at(a, b + 10), kSmileyFace);
}

TEST(Rendering, BadInputStaysInsideTheBitmap) {
    // Fits in 32 bits, but the distance from -far to far is 4000000000, which does not. The line
    // width below likewise exceeds the signed range.
    const int32_t far = 2000000000;
    std::vector<Annotation> cases;
    for (size_t k = 0; k < kToolCount; ++k) {
        Annotation an = make(Tool(k), {{-far, -far}, {5, 5}, {far, far}}, 4000000000u);
        an.text = "x\ny";
        an.blur_strength = 1e30f;
        // The smallest int, written as a subtraction because 2147483648 alone does not fit in an
        // int.
        an.number = -2147483647 - 1;
        cases.push_back(an);
        // The vector already holds its own copy of the extreme case, so the same object can be
        // turned into the opposite one: no width and a single point far outside.
        an.line_width = 0;
        an.points = {{far, -far}};
        cases.push_back(an);
    }
    Annotation tall = make(Tool::Text, {{3, 3}}, 4000000000u);
    tall.text = std::string(1000000, '\n') + "x";  // lines far below any bitmap
    cases.push_back(tall);
    const FontPtr font = test::test_font();
    for (const Annotation& an : cases) {
        // Nothing is asserted about the pixels of this bitmap; the case passes if rendering
        // returns without crashing.
        RgbaBitmap small(9, 7, kWhite);
        render_annotations(an, small, font.get());
        // A bitmap with no pixels must be accepted by every kind and must not be given a size.
        RgbaBitmap empty;
        render_annotations(an, empty, font.get());
        EXPECT_TRUE(empty.empty());
    }
}

}  // namespace
}  // namespace zelmot
