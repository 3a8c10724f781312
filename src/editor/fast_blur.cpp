#include "editor/fast_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelmot {

namespace {

// Beyond this sigma the boxes are wider than any bitmap the program holds; capping it keeps
// the running sums inside 32 bits.
constexpr float kLargestSigma = 10000.0f;

// Rounded division by one odd width: (s + d / 2) / d through a reciprocal, exact while
// s < 256 d and d < 4096 (checked by the tests against plain division).
struct RoundedDivider {
    uint32_t d;
    uint32_t half;
    uint64_t reciprocal;
    bool exact;
    explicit RoundedDivider(uint32_t width)
        : d(width), half(width / 2), reciprocal((uint64_t(1) << 32) / width + 1), exact(width < 4096) {}
    uint8_t operator()(uint32_t sum) const {
        const uint32_t n = sum + half;
        return uint8_t(exact ? uint32_t((uint64_t(n) * reciprocal) >> 32) : n / d);
    }
};

// One box of radius r along rows: every output pixel is the rounded mean of the 2r + 1
// pixels around it, the edge pixel standing in for those beyond the edge.
void box_rows(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t r) {
    const RoundedDivider div(uint32_t(2 * r + 1));
    const int32_t last = w - 1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * size_t(w) * 4;
        uint8_t* o = dst + size_t(y) * size_t(w) * 4;
        uint32_t sum[4];
        for (int c = 0; c < 4; ++c) {
            uint32_t t = uint32_t(r) * s[c];
            const int32_t inside = std::min(r, last);
            for (int32_t k = 0; k <= inside; ++k) t += s[size_t(k) * 4 + c];
            t += uint32_t(std::max(0, r - last)) * s[size_t(last) * 4 + c];
            sum[c] = t;
        }
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* in = s + size_t(std::min(x + r + 1, last)) * 4;
            const uint8_t* out = s + size_t(std::max(x - r, 0)) * 4;
            for (int c = 0; c < 4; ++c) {
                o[size_t(x) * 4 + c] = div(sum[c]);
                sum[c] = sum[c] + in[c] - out[c];
            }
        }
    }
}

// The same along columns, all columns at once so that memory is read row by row.
void box_columns(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t r,
                 std::vector<uint32_t>& sums) {
    const RoundedDivider div(uint32_t(2 * r + 1));
    const size_t n = size_t(w) * 4;
    const int32_t last = h - 1;
    auto row = [&](int32_t y) { return src + size_t(y) * n; };
    sums.assign(n, 0);
    for (size_t i = 0; i < n; ++i) sums[i] = uint32_t(r) * row(0)[i];
    for (int32_t k = 0; k <= std::min(r, last); ++k) {
        const uint8_t* s = row(k);
        for (size_t i = 0; i < n; ++i) sums[i] += s[i];
    }
    if (r > last) {
        const uint32_t extra = uint32_t(r - last);
        for (size_t i = 0; i < n; ++i) sums[i] += extra * row(last)[i];
    }
    uint32_t* sum = sums.data();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* o = dst + size_t(y) * n;
        const uint8_t* in = row(std::min(y + r + 1, last));
        const uint8_t* out = row(std::max(y - r, 0));
        for (size_t i = 0; i < n; ++i) {
            o[i] = div(sum[i]);
            sum[i] = sum[i] + in[i] - out[i];
        }
    }
}

}  // namespace

// The usual rule for boxes that add up to a Gaussian: widths wl and wl + 2 (both odd) around
// the ideal sqrt(12 sigma^2 / n + 1), as many of the smaller as bring the variance closest.
std::array<int32_t, 3> gaussian_box_widths(float sigma) {
    constexpr int n = 3;
    const double s = double(std::min(sigma, kLargestSigma));
    const double ideal = std::sqrt(12.0 * s * s / n + 1.0);
    int32_t wl = int32_t(ideal);  // ideal >= 1, so truncation is the floor
    if (wl % 2 == 0) wl -= 1;
    const int32_t wu = wl + 2;
    const double m_ideal = (12.0 * s * s - n * double(wl) * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
    // Rounded half away from zero by hand (one C runtime's lround is not exact near halves).
    const double m_whole = double(int64_t(m_ideal));
    const double m_fraction = m_ideal - m_whole;
    const int64_t m = int64_t(m_whole) + (m_fraction >= 0.5 ? 1 : m_fraction <= -0.5 ? -1 : 0);
    std::array<int32_t, 3> widths{};
    for (int i = 0; i < n; ++i) widths[size_t(i)] = i < m ? wl : wu;
    return widths;
}

void fast_gaussian_blur(RgbaBitmap& image, float sigma) {
    if (!(sigma > 0.0f) || image.empty()) return;
    std::vector<uint8_t> scratch(image.pixels.size());
    std::vector<uint32_t> sums;
    for (int32_t width : gaussian_box_widths(sigma)) {
        const int32_t r = (width - 1) / 2;
        if (r <= 0) continue;
        box_rows(image.pixels.data(), scratch.data(), image.width, image.height, r);
        box_columns(scratch.data(), image.pixels.data(), image.width, image.height, r, sums);
    }
}

}  // namespace zelmot
