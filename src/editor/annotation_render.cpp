// Index
// [SECTION] Colours and derived values
// [SECTION] Blur and manual removal
// [SECTION] Text, badges and smileys
// [SECTION] The drawing of each kind

#include "editor/annotation_render.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/rounding.h"
#include "base/whole_degrees.h"
#include "editor/fast_blur.h"
#include "editor/pixel_raster.h"

namespace zelmot {

// [SECTION] Colours and derived values

Rgba8 drawing_color(Rgba8 c) {
    // Alpha 0 would divide by zero below, and at alpha 255 the premultiplied and straight values
    // are the same, so both are returned as they are.
    if (c.a == 0 || c.a == 255) return c;
    const float k = 255.0f / float(c.a);
    // Undoes the premultiplication with rounding: a channel of 64 at alpha 128 gives 64 x 1.992 +
    // 0.5 = 128. The cap at 255 covers a channel that is larger than its alpha, which would
    // otherwise wrap in the cast.
    auto straight = [k](uint8_t v) { return uint8_t(std::min(255, truncate_to_i32(float(v) * k + 0.5f))); };
    return {straight(c.r), straight(c.g), straight(c.b), c.a};
}

// The views point into `text`, so its characters must outlive them. "a\r\n\nb\n" gives "a", "" and
// "b"; an empty text still gives one empty line.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        const size_t feed = text.find('\n', start);
        std::string_view line = text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (feed == std::string_view::npos || feed + 1 == text.size()) break;
        start = feed + 1;
    }
    return lines;
}

namespace {

// Points far outside any bitmap are pulled in, so that sums of coordinates and sizes below
// cannot overflow; the editor's own points always lie inside the image.
constexpr int32_t kFarCoordinate = 1 << 24;

ImagePoint near_point(ImagePoint p) {
    return {std::clamp(p.x, -kFarCoordinate, kFarCoordinate), std::clamp(p.y, -kFarCoordinate, kFarCoordinate)};
}

// Integer geometry taken from the first and last points only. For a freehand stroke the box can
// miss the points between them, which is why draw_removal measures the whole stroke itself.
struct Frame {
    int32_t a, b, c, d;                  // first point (a, b), last point (c, d)
    int32_t left, top, right, bottom;    // the box
    int32_t bw, bh;                      // box width and height (it covers bw + 1 by bh + 1)
    int32_t cx, cy;                      // centre, halves toward zero
    int32_t w;                           // line width
    Rgba8 color;                         // straight
};

// Needs at least one point; render_annotations returns before this call when there is none. With a
// single point the box has bw = bh = 0 and still covers one pixel.
Frame frame_of(const Annotation& an) {
    const ImagePoint first = near_point(an.points.front()), last = near_point(an.points.back());
    Frame f{};
    f.a = first.x, f.b = first.y, f.c = last.x, f.d = last.y;
    f.left = std::min(f.a, f.c), f.top = std::min(f.b, f.d);
    f.right = std::max(f.a, f.c), f.bottom = std::max(f.b, f.d);
    f.bw = f.right - f.left, f.bh = f.bottom - f.top;
    f.cx = (f.a + f.c) / 2, f.cy = (f.b + f.d) / 2;
    // The limit is applied while the width is still unsigned, so a huge value becomes 1024 and
    // cannot turn negative in the cast.
    f.w = int32_t(std::min(an.line_width, kLargestDrawnWidth));
    f.color = drawing_color(an.color);
    return f;
}

// [SECTION] Blur and manual removal

void draw_blur(RgbaBitmap& bitmap, const Frame& f, float strength) {
    // The box clamped to the bitmap; the blur sees nothing outside it.
    const int64_t x0 = std::clamp<int64_t>(f.left, 0, bitmap.width), y0 = std::clamp<int64_t>(f.top, 0, bitmap.height);
    // The box includes its last column, hence the + 1: left 10 and bw 10 cover columns 10 to 20
    // and end before 21. A box wholly left of the bitmap gets x1 <= 0 while x0 is 0, so the test
    // below rejects it.
    const int64_t x1 = std::min<int64_t>(int64_t(f.left) + f.bw + 1, bitmap.width);
    const int64_t y1 = std::min<int64_t>(int64_t(f.top) + f.bh + 1, bitmap.height);
    if (x1 <= x0 || y1 <= y0) return;
    fast_gaussian_blur_region(bitmap, int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0), strength);
}

// The removal mask: 0 known pixel, 1 brushed, 2 queued.
class RemovalMask final : public SpanTarget {
public:
    RemovalMask(int32_t w, int32_t h) : w_(w), h_(h), cells_(size_t(w) * size_t(h), 0) {}
    int32_t width() const override { return w_; }
    int32_t height() const override { return h_; }
    // Both ends are inclusive and nothing is clipped here, so x0, x1 and y must already lie within
    // width() and height().
    void fill_span(int32_t y, int32_t x0, int32_t x1) override {
        std::fill(cells_.begin() + index(x0, y), cells_.begin() + index(x1, y) + 1, uint8_t(1));
    }
    size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(w_) + size_t(x); }
    uint8_t& at(size_t i) { return cells_[i]; }

private:
    int32_t w_, h_;
    std::vector<uint8_t> cells_;
};

// The brushed pixels are filled inward from their surroundings: the fill starts at the edge of
// the brushed area and each pixel takes the mean of its already known 4-neighbours.
void draw_removal(RgbaBitmap& bitmap, const Annotation& an, const Frame& f) {
    if (bitmap.empty()) return;
    // The brush radius is two more than half the line width, and the margin m is one more again,
    // which leaves a ring of known pixels around the stroke for the fill to start from. Width 10
    // gives hw 5, radius 7 and margin 8.
    const int32_t hw = f.w / 2, rb = hw + 2, m = hw + 3;
    int32_t min_x = f.a, max_x = f.a, min_y = f.b, max_y = f.b;
    for (const ImagePoint& raw : an.points) {
        const ImagePoint p = near_point(raw);
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    // The mask covers only the stroke's surroundings cut to the bitmap. A mask cell (x, y) stands
    // for the bitmap pixel (x + left0, y + top0), and every access below has to apply that offset.
    const int32_t left0 = std::max(min_x - m, 0), top0 = std::max(min_y - m, 0);
    const int32_t right = std::min(max_x + m, bitmap.width - 1), bottom = std::min(max_y + m, bitmap.height - 1);
    if (right < left0 || bottom < top0) return;
    const int32_t mw = right - left0 + 1, mh = bottom - top0 + 1;
    RemovalMask mask(mw, mh);

    const DiscShape brush(rb);
    // The first point is stamped on its own because the loop below needs pairs; without it a
    // stroke of one point would brush nothing.
    fill_disc(mask, f.a - left0, f.b - top0, brush);
    for (size_t i = 1; i < an.points.size(); ++i) {
        const ImagePoint p = near_point(an.points[i - 1]), q = near_point(an.points[i]);
        stamp_segment(mask, p.x - left0, p.y - top0, q.x - left0, q.y - top0, brush);
    }

    std::vector<uint32_t> queue;  // cell indices; each enters at most once
    for (int32_t y = 0; y < mh; ++y) {
        for (int32_t x = 0; x < mw; ++x) {
            const size_t i = mask.index(x, y);
            if (mask.at(i) != 1) continue;
            // Only a known neighbour inside the mask makes a cell a starting point; the mask's
            // border does not count as one. If the brush covers the whole mask, the queue stays
            // empty and the bitmap is left unchanged.
            const bool edge = (x > 0 && mask.at(i - 1) == 0) || (x + 1 < mw && mask.at(i + 1) == 0) ||
                              (y > 0 && mask.at(i - size_t(mw)) == 0) || (y + 1 < mh && mask.at(i + size_t(mw)) == 0);
            if (edge) queue.push_back(uint32_t(i));
        }
    }
    // The starting cells must be marked as queued before the fill begins, or a neighbour would
    // still see them as 1 and queue them a second time.
    for (uint32_t i : queue) mask.at(i) = 2;

    // The queue grows while it is walked, so it is indexed and not iterated. First in, first out
    // makes the fill advance ring by ring from the edge toward the middle.
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t i = queue[head];
        const int32_t x = int32_t(i % uint32_t(mw)), y = int32_t(i / uint32_t(mw));
        // Sixteen bits are enough: four neighbours of 255 add up to 1020.
        uint16_t sum[4] = {0, 0, 0, 0};
        uint16_t count = 0;
        const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= mw || ny[k] >= mh) continue;
            const size_t j = mask.index(nx[k], ny[k]);
            const uint8_t v = mask.at(j);
            // A brushed neighbour is marked at the moment it is queued, which keeps each cell in
            // the queue at most once.
            if (v == 1) {
                mask.at(j) = 2;
                queue.push_back(uint32_t(j));
            } else if (v == 0) {
                // Value 0 covers untouched pixels and those this loop has already filled, so
                // colour is carried inward from both.
                const Rgba8 p = bitmap.at(nx[k] + left0, ny[k] + top0);
                sum[0] = uint16_t(sum[0] + p.r), sum[1] = uint16_t(sum[1] + p.g);
                sum[2] = uint16_t(sum[2] + p.b), sum[3] = uint16_t(sum[3] + p.a);
                ++count;
            }
        }
        // Each starting cell has a known neighbour, and each later cell was queued by one that is
        // known by the time its turn comes, so the count is at least 1 here; the test keeps the
        // division defined. Neighbours of 10, 20 and 33 give 63 / 3 = 21, with fractions dropped.
        if (count > 0) {
            bitmap.set(x + left0, y + top0,
                       {uint8_t(sum[0] / count), uint8_t(sum[1] / count), uint8_t(sum[2] / count), uint8_t(sum[3] / count)});
            // From here on the pixel counts as known. This must follow the write above, since
            // later cells read its colour from the bitmap.
            mask.at(i) = 0;
        }
    }
}

// [SECTION] Text, badges and smileys

constexpr float kLineSpacing = 1.24f;
// A line width of 3 gives a badge radius of 14 and, with the factor below, digits of size 17.5.
constexpr int32_t kBadgeRadiusExtra = 11;
constexpr float kBadgeDigitScale = 1.25f;

void draw_text_annotation(RgbaBitmap& bitmap, const Annotation& an, const Frame& f, const FontFace* font) {
    if (!font) return;
    // The same 2 x width + 14 as sized_height in the canvas code; the two must agree, or the
    // selection boxes no longer fit the drawn text.
    const float s = float(2 * f.w + 14);
    const std::vector<std::string_view> lines = text_lines(an.text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The offset is computed from the line index and not added up, so truncation does not
        // accumulate: at size 24 the lines start 0, 29 and 59 pixels down.
        const int64_t y = int64_t(f.b) + truncate_to_i32(float(i) * s * kLineSpacing);
        if (y >= bitmap.height) break;  // every further line lies lower still
        draw_text(bitmap, *font, f.a, int32_t(y), s, lines[i], f.color);
    }
}

// The disc is drawn even without a font; only the digits need one. They are centred on the first
// point by their measured size.
void draw_badge(RgbaBitmap& bitmap, const Annotation& an, const Frame& f, const FontFace* font) {
    const int32_t radius = f.w + kBadgeRadiusExtra;
    fill_circle(bitmap, f.a, f.b, radius, f.color);
    if (!font) return;
    const std::string digits = std::to_string(an.number);
    const float q = kBadgeDigitScale * float(radius);
    const Size size = measure_text(*font, q, digits);
    draw_text(bitmap, *font, f.a - size.width / 2, f.b - size.height / 2, q, digits, kBadgeDigits);
}

constexpr int32_t kMouthStep = 5;

// Segments of width 3 joining the arc's points every 5 degrees from `from` up to `to`.
void draw_arc(RgbaBitmap& bitmap, int32_t cx, int32_t cy, int32_t radius, int32_t from, int32_t to) {
    const float r = float(radius);
    auto point = [&](int32_t t) {
        return ImagePoint{cx + round_to_i32(cos_degrees_float(t) * r), cy + round_to_i32(sin_degrees_float(t) * r)};
    };
    // A last step that does not fit would run past `to`, so the range should be a multiple of 5
    // degrees. Both mouths span 120 degrees, which makes 24 segments.
    for (int32_t t = from; t < to; t += kMouthStep) {
        const ImagePoint p = point(t), q = point(t + kMouthStep);
        draw_thick_segment(bitmap, p.x, p.y, q.x, q.y, kSmileyOutline, 3);
    }
}

// Every part is derived from the line width. Width 4 gives an outer radius of 21 and a face of 19,
// leaving a rim of 2; the eyes have radius 2 and sit 5 above the centre, the left one 7 to the
// side, and the mouth radius is 14.
void draw_smiley(RgbaBitmap& bitmap, Tool kind, const Frame& f) {
    const int32_t a = f.a, b = f.b, big = 2 * f.w + 13;
    fill_circle(bitmap, a, b, big, kSmileyOutline);
    fill_circle(bitmap, a, b, 2 * f.w + 11, kSmileyFace);

    const int32_t ey = b - big / 4, re = big / 9 >= 2 ? big / 9 : 1;
    fill_circle(bitmap, a - big / 3, ey, re, kSmileyOutline);
    if (kind == Tool::SmileyWink) {
        draw_thick_segment(bitmap, a + big / 5, ey, a + big / 2, ey, kSmileyOutline, 2);
    } else {
        fill_circle(bitmap, a + big / 3, ey, re, kSmileyOutline);
    }

    const int32_t mouth = 2 * big / 3;
    // Y grows downward, so angles from 30 to 150 pass below the centre and give a smile, while 210
    // to 330 pass above it and give a frown. The frown's centre is lowered by half the radius to
    // bring it back to mouth height.
    switch (kind) {
    case Tool::SmileySurprised: fill_circle(bitmap, a, b + big / 3, big / 5, kSmileyOutline); break;
    case Tool::SmileySad: draw_arc(bitmap, a, b + big / 2, mouth, 210, 330); break;
    default: draw_arc(bitmap, a, b, mouth, 30, 150); break;
    }
}

// [SECTION] The drawing of each kind

void draw_polyline_pairs(RgbaBitmap& bitmap, const Annotation& an, const Frame& f) {
    // A pen stroke of one point draws nothing, unlike a removal stroke, which still stamps its
    // first point.
    if (an.points.size() < 2) return;
    BitmapSpans spans(bitmap, f.color);
    const DiscShape disc(f.w / 2);
    for (size_t i = 1; i < an.points.size(); ++i) {
        const ImagePoint p = near_point(an.points[i - 1]), q = near_point(an.points[i]);
        stamp_segment(spans, p.x, p.y, q.x, q.y, disc);
    }
}

// A quarter of the shorter side, at most 16: a 40 by 100 box gets 10, a 200 by 100 box gets 16.
int32_t rounded_radius(const Frame& f) { return std::min(std::min(f.bw, f.bh) / 4, 16); }

// How far the tail ends below the box. build_preview in the canvas code pads by half the width +
// 13, which leaves room for this drop; a larger value needs a larger pad there.
constexpr int32_t kBubbleTailDrop = 12;

}  // namespace

// The frame is worked out once and each kind draws from it, except pen and removal, which walk all
// the points. Without a font, text draws nothing and a badge only its disc.
void render_annotations(const Annotation& an, RgbaBitmap& bitmap, const FontFace* font) {
    if (an.points.empty()) return;
    const Frame f = frame_of(an);
    auto closed = [&](std::initializer_list<ImagePoint> points) {
        draw_closed_polyline(bitmap, std::span<const ImagePoint>(points.begin(), points.size()), f.color, f.w);
    };
    switch (an.kind) {
    case Tool::Pen: draw_polyline_pairs(bitmap, an, f); break;
    case Tool::Line: draw_thick_segment(bitmap, f.a, f.b, f.c, f.d, f.color, f.w); break;
    case Tool::ArrowNormal:
    case Tool::ArrowOpen:
    case Tool::ArrowHollow:
    case Tool::ArrowDouble:
    case Tool::ArrowWide:
        // The style can be dereferenced because these five cases are exactly the tools for which
        // arrow_style_of has a value.
        for (const FloatPolygon& polygon : arrow_polygons({f.a, f.b}, {f.c, f.d}, f.w, *arrow_style_of(an.kind))) {
            fill_polygon_or_segment(bitmap, round_polygon_points(polygon), f.color);
        }
        break;
    case Tool::Rectangle: closed({{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom}}); break;
    // Corners are inclusive, so a box from 0 to 9 fills 10 pixels each way.
    case Tool::FilledRectangle: fill_rect(bitmap, f.left, f.top, f.bw + 1, f.bh + 1, f.color); break;
    case Tool::RoundedRectangle:
    case Tool::SpeechBubble: {
        const int32_t r = rounded_radius(f);
        draw_closed_polyline(bitmap, rounded_rect_points(f.left, f.top, f.right, f.bottom, r), f.color, f.w);
        if (an.kind == Tool::SpeechBubble) {
            draw_thick_segment(bitmap, f.cx, f.bottom, f.left + r, f.bottom + kBubbleTailDrop, f.color, f.w);
        }
        break;
    }
    case Tool::Ellipse: draw_closed_polyline(bitmap, ellipse_points({f.a, f.b}, {f.c, f.d}), f.color, f.w); break;
    case Tool::Triangle: closed({{f.cx, f.top}, {f.right, f.bottom}, {f.left, f.bottom}}); break;
    case Tool::Diamond: closed({{f.cx, f.top}, {f.right, f.cy}, {f.cx, f.bottom}, {f.left, f.cy}}); break;
    case Tool::Blur: draw_blur(bitmap, f, an.blur_strength); break;
    case Tool::Removal: draw_removal(bitmap, an, f); break;
    case Tool::Crop:
    case Tool::Select: break;
    case Tool::Text: draw_text_annotation(bitmap, an, f, font); break;
    case Tool::Numbering: draw_badge(bitmap, an, f, font); break;
    case Tool::SmileyHappy:
    case Tool::SmileySad:
    case Tool::SmileyWink:
    case Tool::SmileySurprised: draw_smiley(bitmap, an.kind, f); break;
    }
}

}  // namespace zelmot
