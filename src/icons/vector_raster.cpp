/*
 * Builds shapes as immutable trees of nodes and paints them by sampling a distance at pixel
 * centres. The factory functions fill in a node and wrap it in a Shape; combinations and
 * transforms hold their inputs as Shapes, so subtrees are shared rather than rebuilt.
 * Canvas::cover takes the pixels to visit from a shape's bounds, asks the tree for a distance at
 * each and turns it into coverage, which fill and erase apply to the premultiplied buffer. A
 * node's bounds must therefore enclose its inside, as pixels beyond them and a small margin are
 * not sampled. The buffer becomes bytes only at the end.
 */
#include "icons/vector_raster.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace zelmot::vec {

// [SECTION] Points on a circle

Vec2 on_circle(Vec2 c, double r, int degrees) { return {c.x + r * cos_degrees(degrees), c.y + r * sin_degrees(degrees)}; }

// [SECTION] Shape nodes

namespace {

double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// With y pointing down this is positive when b lies clockwise from a: right (1,0) and down (0,1)
// give 1. The arc and polygon tests depend on this sign.
double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
double length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

double segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = sub(p, a), ba = sub(b, a);
    double bb = dot(ba, ba);
    // The clamp keeps the nearest point on the segment: for p (5,3), a (0,0), b (4,0) the ratio
    // 20/16 becomes 1, so b is nearest. A segment of zero length counts as the point a, which
    // avoids a division by zero.
    double h = bb > 0 ? std::clamp(dot(pa, ba) / bb, 0.0, 1.0) : 0.0;
    return length({pa.x - ba.x * h, pa.y - ba.y * h});
}

Box unite_box(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
Box grow_box(Box b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }
// Reads the first point, so the span must not be empty.
Box points_box(std::span<const Vec2> pts) {
    Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (Vec2 p : pts) b = unite_box(b, {p.x, p.y, p.x, p.y});
    return b;
}

}  // namespace

// The interface of the tree. Nodes are shared between shapes, so they are only read once built.
class ShapeNode {
public:
    virtual ~ShapeNode() = default;
    virtual double distance(Vec2 p) const = 0;
    virtual Box bounds() const = 0;
};

// An empty shape is far away from everything: uniting with it or subtracting it changes nothing
// nearby. Its box is a point at the origin.
double Shape::distance(Vec2 p) const { return node_ ? node_->distance(p) : 1e9; }
Box Shape::bounds() const { return node_ ? node_->bounds() : Box{}; }

namespace {

struct PolylineNode final : ShapeNode {
    std::vector<Vec2> pts;
    double half;
    bool closed;
    double distance(Vec2 p) const override {
        // Starting from the first point makes a polyline of one point a dot.
        double d = length(sub(p, pts[0]));
        for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, segment_distance(p, pts[i - 1], pts[i]));
        // With two points the closing edge would only retrace the first one.
        if (closed && pts.size() > 2) d = std::min(d, segment_distance(p, pts.back(), pts[0]));
        return d - half;
    }
    Box bounds() const override { return grow_box(points_box(pts), half); }
};

struct ArcNode final : ShapeNode {
    Vec2 c;
    double r, half;
    Vec2 s, e;   // unit directions of the two ends
    int sweep;
    double distance(Vec2 p) const override {
        Vec2 v = sub(p, c);
        bool inside;
        if (sweep >= 360) {
            inside = true;
        } else if (sweep <= 180) {
            // Up to half a turn, v must lie clockwise of the start and anticlockwise of the end.
            // For 0 to 90 degrees, v (1,1) gives 1 and 1, inside; v (1,-1) gives -1 for the start,
            // outside.
            inside = cross(s, v) >= 0 && cross(v, e) >= 0;
        } else {
            // Past half a turn the two tests no longer describe the sweep, so the gap from the end
            // back to the start is tested and negated.
            inside = !(cross(e, v) > 0 && cross(v, s) > 0);
        }
        if (inside) return std::abs(length(v) - r) - half;
        // Beyond the sweep the nearest point of the path is one of its ends, which makes the round
        // caps.
        Vec2 a{c.x + s.x * r, c.y + s.y * r}, b{c.x + e.x * r, c.y + e.y * r};
        return std::min(length(sub(p, a)), length(sub(p, b))) - half;
    }
    // The box of the full circle whatever the sweep; a short arc only costs extra samples.
    Box bounds() const override { return grow_box({c.x, c.y, c.x, c.y}, r + half); }
};

struct DiscNode final : ShapeNode {
    Vec2 c;
    double r;
    double distance(Vec2 p) const override { return length(sub(p, c)) - r; }
    Box bounds() const override { return grow_box({c.x, c.y, c.x, c.y}, r); }
};

struct RingNode final : ShapeNode {
    Vec2 c;
    double r, half;
    double distance(Vec2 p) const override { return std::abs(length(sub(p, c)) - r) - half; }
    Box bounds() const override { return grow_box({c.x, c.y, c.x, c.y}, r + half); }
};

struct RoundedRectNode final : ShapeNode {
    Box box;
    double r;
    double distance(Vec2 p) const override {
        double cx = (box.x0 + box.x1) * 0.5, cy = (box.y0 + box.y1) * 0.5;
        double hx = (box.x1 - box.x0) * 0.5, hy = (box.y1 - box.y0) * 0.5;
        // Measured from the box shrunk by r. In a 10 by 10 box with r = 2, a point 5 right of the
        // centre has qx = 2 and qy = -3, so the result is 2 + 0 - 2 = 0, on the edge.
        double qx = std::abs(p.x - cx) - (hx - r), qy = std::abs(p.y - cy) - (hy - r);
        double outside = length({std::max(qx, 0.0), std::max(qy, 0.0)});
        return outside + std::min(std::max(qx, qy), 0.0) - r;
    }
    Box bounds() const override { return box; }
};

struct PolygonNode final : ShapeNode {
    std::vector<Vec2> pts;
    double distance(Vec2 p) const override {
        double d = 1e300;
        int winding = 0;
        // j trails i and starts at the last point, so the closing edge is included.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            Vec2 a = pts[j], b = pts[i];
            d = std::min(d, segment_distance(p, a, b));
            // Each edge includes its upper end but not its lower one, so a vertex shared by two
            // edges is not counted twice and horizontal edges do not count.
            if (a.y <= p.y) {
                if (b.y > p.y && cross(sub(b, a), sub(p, a)) > 0) ++winding;
            } else if (b.y <= p.y && cross(sub(b, a), sub(p, a)) < 0) {
                --winding;
            }
        }
        return winding != 0 ? -d : d;
    }
    Box bounds() const override { return points_box(pts); }
};

enum class Op { Unite, Subtract, Intersect };

// Folds the later parts into the first one, which must exist. The sign is right everywhere, but
// the size can be smaller than the true distance, which shows when a combination is grown or
// painted with a wide feather.
struct BooleanNode final : ShapeNode {
    Op op;
    std::vector<Shape> parts;
    double distance(Vec2 p) const override {
        double d = parts[0].distance(p);
        for (size_t i = 1; i < parts.size(); ++i) {
            double o = parts[i].distance(p);
            switch (op) {
            case Op::Unite: d = std::min(d, o); break;
            case Op::Subtract: d = std::max(d, -o); break;
            case Op::Intersect: d = std::max(d, o); break;
            }
        }
        return d;
    }
    // A subtraction keeps the first part's box, since cutting cannot enlarge it.
    Box bounds() const override {
        Box b = parts[0].bounds();
        for (size_t i = 1; i < parts.size(); ++i) {
            Box o = parts[i].bounds();
            if (op == Op::Unite) b = unite_box(b, o);
            if (op == Op::Intersect) b = {std::max(b.x0, o.x0), std::max(b.y0, o.y0), std::min(b.x1, o.x1), std::min(b.y1, o.y1)};
        }
        return b;
    }
};

struct OffsetNode final : ShapeNode {
    Shape inner;
    double by;
    bool hollow;  // outline: |d| - by
    double distance(Vec2 p) const override {
        double d = inner.distance(p);
        return hollow ? std::abs(d) - by : d - by;
    }
    // A negative `by` shrinks the shape, yet the box stays as it was, which still encloses it.
    Box bounds() const override { return grow_box(inner.bounds(), std::max(by, 0.0)); }
};

// Sample points go backwards into the inner shape's coordinates, box corners go forwards, so
// to_inner and to_outer must stay exact inverses. Without scaling, inner distances hold unchanged.
struct TransformNode final : ShapeNode {
    Shape inner;
    Vec2 centre, shift;
    double c = 1, s = 0;  // rotation by the angle
    Vec2 to_inner(Vec2 p) const {
        Vec2 v = sub(p, {centre.x + shift.x, centre.y + shift.y});
        return {centre.x + v.x * c + v.y * s, centre.y - v.x * s + v.y * c};
    }
    Vec2 to_outer(Vec2 p) const {
        Vec2 v = sub(p, centre);
        return {centre.x + shift.x + v.x * c - v.y * s, centre.y + shift.y + v.x * s + v.y * c};
    }
    double distance(Vec2 p) const override { return inner.distance(to_inner(p)); }
    Box bounds() const override {
        Box b = inner.bounds();
        Vec2 corners[4] = {to_outer({b.x0, b.y0}), to_outer({b.x1, b.y0}), to_outer({b.x0, b.y1}), to_outer({b.x1, b.y1})};
        return points_box(corners);
    }
};

template <class Node>
Shape make(Node node) {
    return Shape(std::make_shared<const Node>(std::move(node)));
}

Shape boolean(Op op, std::vector<Shape> parts) {
    BooleanNode n;
    n.op = op;
    n.parts = std::move(parts);
    return make(std::move(n));
}

Shape offset(const Shape& inner, double by, bool hollow) {
    OffsetNode n;
    n.inner = inner;
    n.by = by;
    n.hollow = hollow;
    return make(std::move(n));
}

}  // namespace

Shape segment(Vec2 a, Vec2 b, double width) {
    Vec2 pts[2] = {a, b};
    return polyline(pts, width);
}

Shape polyline(std::span<const Vec2> points, double width, bool closed) {
    assert(!points.empty() && "a polyline needs a point");
    PolylineNode n;
    // Copied, because the span may view a temporary array, as in segment.
    n.pts.assign(points.begin(), points.end());
    n.half = width * 0.5;
    n.closed = closed;
    return make(std::move(n));
}

Shape arc(Vec2 centre, double radius, int from_deg, int to_deg, double width) {
    assert(to_deg > from_deg && to_deg - from_deg <= 360 && "arc sweep out of range");
    ArcNode n;
    n.c = centre;
    n.r = radius;
    n.half = width * 0.5;
    n.s = {cos_degrees(from_deg), sin_degrees(from_deg)};
    n.e = {cos_degrees(to_deg), sin_degrees(to_deg)};
    // Kept beside the directions because for a full turn both ends coincide.
    n.sweep = to_deg - from_deg;
    return make(n);
}

Shape ring(Vec2 centre, double radius, double width) {
    RingNode n;
    n.c = centre;
    n.r = radius;
    n.half = width * 0.5;
    return make(n);
}

Shape disc(Vec2 centre, double radius) {
    DiscNode n;
    n.c = centre;
    n.r = radius;
    return make(n);
}

Shape rounded_rect(double x0, double y0, double x1, double y1, double radius) {
    // A 10 by 4 box asked for radius 5 gets 2, so its short sides become half circles.
    double r = std::max(0.0, std::min(radius, std::min(x1 - x0, y1 - y0) * 0.5));  // also for an empty box
    RoundedRectNode n;
    n.box = {x0, y0, x1, y1};
    n.r = r;
    return make(n);
}

Shape polygon(std::span<const Vec2> points) {
    assert(points.size() >= 3 && "a polygon needs three points");
    PolygonNode n;
    n.pts.assign(points.begin(), points.end());
    return make(std::move(n));
}

Shape unite(const Shape& a, const Shape& b) {
    Shape parts[2] = {a, b};
    return unite(parts);
}
Shape unite(std::span<const Shape> shapes) {
    assert(!shapes.empty() && "nothing to unite");
    return boolean(Op::Unite, {shapes.begin(), shapes.end()});
}
Shape subtract(const Shape& from, const Shape& cut) { return boolean(Op::Subtract, {from, cut}); }
Shape intersect(const Shape& a, const Shape& b) { return boolean(Op::Intersect, {a, b}); }
Shape grow(const Shape& shape, double by) { return offset(shape, by, false); }
Shape outline(const Shape& shape, double width) { return offset(shape, width * 0.5, true); }

Shape rotate(const Shape& shape, Vec2 centre, int degrees) {
    TransformNode n;
    n.inner = shape;
    n.centre = centre;
    n.c = cos_degrees(degrees);
    n.s = sin_degrees(degrees);
    return make(std::move(n));
}

Shape translate(const Shape& shape, Vec2 by) {
    TransformNode n;
    n.inner = shape;
    n.shift = by;
    return make(std::move(n));
}

// [SECTION] Canvas

Color rgb8(int r, int g, int b, double alpha) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }

uint8_t to_byte(double unit) {
    // 0.5 gives 127.5 + 0.5, so 128. The clamp comes before the cast, which is undefined for
    // values out of range.
    double v = std::floor(unit * 255.0 + 0.5);
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

Canvas::Canvas(int width_px, int height_px, double scale)
    : width_(std::max(width_px, 0)), height_(std::max(height_px, 0)), scale_(scale),
      rgba_(size_t(width_) * size_t(height_) * 4, 0.0) {}

template <class Blend>
void Canvas::cover(const Shape& shape, double feather, Blend blend) {
    if (shape.empty() || width_ == 0 || height_ == 0) return;
    // Avoids a division by zero; a feather of 0 gives a hard edge.
    feather = std::max(feather, 1e-6);
    Box b = shape.bounds();
    // Coverage reaches zero half a feather outside the edge, so this margin, in pixels, holds the
    // whole ramp.
    double margin = feather + 1.0;
    int x0 = std::max(0, int(std::floor(b.x0 * scale_ - margin)));
    int y0 = std::max(0, int(std::floor(b.y0 * scale_ - margin)));
    int x1 = std::min(width_, int(std::ceil(b.x1 * scale_ + margin)));
    int y1 = std::min(height_, int(std::ceil(b.y1 * scale_ + margin)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Vec2 p{(x + 0.5) / scale_, (y + 0.5) / scale_};
            double d = shape.distance(p) * scale_;
            // With feather 1, a centre on the edge gets 0.5, one half a pixel inside gets 1 and
            // one half a pixel outside gets 0.
            double c = std::clamp(0.5 - d / feather, 0.0, 1.0);
            if (c > 0) blend(&rgba_[(size_t(y) * size_t(width_) + size_t(x)) * 4], p, c);
        }
    }
}

void Canvas::fill(const Shape& shape, const Paint& paint, double feather) {
    Vec2 axis = sub(paint.to, paint.from);
    double axis_len2 = dot(axis, axis);
    cover(shape, feather, [&](double* px, Vec2 p, double c) {
        Color col = paint.c0;
        // A gradient whose ends coincide has no direction and is painted as c0.
        if (paint.gradient && axis_len2 > 0) {
            double t = std::clamp(dot(sub(p, paint.from), axis) / axis_len2, 0.0, 1.0);
            col = {paint.c0.r + (paint.c1.r - paint.c0.r) * t, paint.c0.g + (paint.c1.g - paint.c0.g) * t,
                   paint.c0.b + (paint.c1.b - paint.c0.b) * t, paint.c0.a + (paint.c1.a - paint.c0.a) * t};
        }
        double a = col.a * c;
        double keep = 1.0 - a;
        px[0] = col.r * a + px[0] * keep;
        px[1] = col.g * a + px[1] * keep;
        px[2] = col.b * a + px[2] * keep;
        px[3] = a + px[3] * keep;
    });
}

void Canvas::erase(const Shape& shape, double feather) {
    cover(shape, feather, [](double* px, Vec2, double c) {
        // All four channels shrink together, so the pixel stays premultiplied.
        double keep = 1.0 - c;
        for (int i = 0; i < 4; ++i) px[i] *= keep;
    });
}

RgbaBitmap Canvas::to_bitmap() const {
    RgbaBitmap out(width_, height_);
    for (size_t i = 0; i < rgba_.size(); i += 4) {
        double a = rgba_[i + 3];
        uint8_t a8 = to_byte(a);
        // Undoes the premultiplication: red 0.25 at alpha 0.5 becomes 0.5, so 128. Alpha that
        // rounds to 0 gives black, without dividing by it.
        for (int k = 0; k < 3; ++k) out.pixels[i + k] = a8 ? to_byte(rgba_[i + k] / a) : 0;
        out.pixels[i + 3] = a8;
    }
    return out;
}

RgbaBitmap Canvas::to_white_glyph() const {
    RgbaBitmap out(width_, height_);
    for (size_t i = 0; i < rgba_.size(); i += 4) {
        uint8_t a8 = to_byte(rgba_[i + 3]);
        // The painted colours are ignored, and unlike in to_bitmap the result is premultiplied.
        out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = out.pixels[i + 3] = a8;
    }
    return out;
}

}  // namespace zelmot::vec
