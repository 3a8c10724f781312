#include "editor/fast_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELMOT_BLUR_SSE2 1
#else
#define ZELMOT_BLUR_SSE2 0
#endif

namespace zelmot {

namespace {

// Beyond this sigma the boxes are wider than any bitmap the program holds; capping it keeps
// the running sums inside 32 bits.
constexpr float kLargestSigma = 10000.0f;

// Every box pass gives the rounded mean (s + d / 2) / d of its d = 2r + 1 pixels. The vector
// code divides by a 16-bit reciprocal that is exact for every sum a pass can have; it is
// used only where that holds, so both paths give the same bytes.
struct Reciprocal16 {
    uint16_t half = 0, multiplier = 0;
    int shift = 0;
    bool exact = false;
};

// floor(n m / 2^(16 + s)) equals floor(n / d) for all n <= N when N e < 2^(16 + s), where
// m = ceil(2^(16 + s) / d) and e = m d - 2^(16 + s).
Reciprocal16 reciprocal_for(uint32_t d) {
    Reciprocal16 out;
    const uint64_t largest = 255 * uint64_t(d) + d / 2;  // sum plus half
    if (largest > 0xFFFF) return out;
    for (int s = 0; s < 16; ++s) {
        const uint64_t k = uint64_t(1) << (16 + s);
        const uint64_t m = (k + d - 1) / d;
        if (m > 0xFFFF) break;
        if (largest * (m * d - k) < k) {
            out = {uint16_t(d / 2), uint16_t(m), s, true};
            return out;
        }
    }
    return out;
}

uint8_t rounded_mean(uint32_t sum, uint32_t d) { return uint8_t((sum + d / 2) / d); }

// One box along every column, all columns at once so that memory is read row by row. The
// running sums are 16-bit where they fit (every box below 257 pixels).
template <class Sum>
void box_columns(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, int32_t w, int32_t h,
                 int32_t r, std::vector<Sum>& sums) {
    const uint32_t d = uint32_t(2 * r + 1);
    const size_t n = size_t(w) * 4;
    const int32_t last = h - 1;
    auto row = [&](int32_t y) { return src + size_t(y) * src_stride; };
    sums.assign(n, 0);
    Sum* sum = sums.data();
    for (size_t i = 0; i < n; ++i) sum[i] = Sum(uint32_t(r) * row(0)[i]);
    for (int32_t k = 0; k <= std::min(r, last); ++k) {
        const uint8_t* s = row(k);
        for (size_t i = 0; i < n; ++i) sum[i] = Sum(sum[i] + s[i]);
    }
    if (r > last) {
        const uint32_t extra = uint32_t(r - last);
        const uint8_t* bottom = row(last);
        for (size_t i = 0; i < n; ++i) sum[i] = Sum(sum[i] + extra * bottom[i]);
    }
#if ZELMOT_BLUR_SSE2
    const Reciprocal16 rec = reciprocal_for(d);
    const bool vector = std::is_same_v<Sum, uint16_t> && rec.exact;
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(int16_t(rec.half));
    const __m128i mul = _mm_set1_epi16(int16_t(rec.multiplier)), shift = _mm_cvtsi32_si128(rec.shift);
#endif
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* o = dst + size_t(y) * dst_stride;
        const uint8_t* in = row(std::min(y + r + 1, last));
        const uint8_t* out = row(std::max(y - r, 0));
        size_t i = 0;
#if ZELMOT_BLUR_SSE2
        if (vector) {
            for (; i + 16 <= n; i += 16) {
                auto* s16 = reinterpret_cast<__m128i*>(sum + i);
                __m128i lo = _mm_loadu_si128(s16), hi = _mm_loadu_si128(s16 + 1);
                const __m128i qlo = _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(lo, half), mul), shift);
                const __m128i qhi = _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(hi, half), mul), shift);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(qlo, qhi));
                const __m128i vin = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                const __m128i vout = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
                lo = _mm_sub_epi16(_mm_add_epi16(lo, _mm_unpacklo_epi8(vin, zero)), _mm_unpacklo_epi8(vout, zero));
                hi = _mm_sub_epi16(_mm_add_epi16(hi, _mm_unpackhi_epi8(vin, zero)), _mm_unpackhi_epi8(vout, zero));
                _mm_storeu_si128(s16, lo);
                _mm_storeu_si128(s16 + 1, hi);
            }
        }
#endif
        for (; i < n; ++i) {
            o[i] = rounded_mean(sum[i], d);
            sum[i] = Sum(sum[i] + in[i] - out[i]);
        }
    }
}

// dst (h wide, w tall) = src (w wide, h tall) turned over its diagonal, pixels kept whole.
void transpose(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, int32_t w, int32_t h) {
    constexpr int32_t kTile = 32;
    for (int32_t ty = 0; ty < h; ty += kTile) {
        for (int32_t tx = 0; tx < w; tx += kTile) {
            const int32_t ye = std::min(ty + kTile, h), xe = std::min(tx + kTile, w);
            int32_t y = ty;
#if ZELMOT_BLUR_SSE2
            for (; y + 4 <= ye; y += 4) {
                const uint8_t* s0 = src + size_t(y) * src_stride;
                int32_t x = tx;
                for (; x + 4 <= xe; x += 4) {
                    const uint8_t* s = s0 + size_t(x) * 4;
                    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + src_stride));
                    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * src_stride));
                    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * src_stride));
                    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
                    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
                    uint8_t* d = dst + size_t(x) * dst_stride + size_t(y) * 4;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi64(t0, t1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + dst_stride), _mm_unpackhi_epi64(t0, t1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * dst_stride), _mm_unpacklo_epi64(t2, t3));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * dst_stride), _mm_unpackhi_epi64(t2, t3));
                }
                for (; x < xe; ++x)
                    for (int32_t k = 0; k < 4; ++k)
                        std::memcpy(dst + size_t(x) * dst_stride + size_t(y + k) * 4,
                                    src + size_t(y + k) * src_stride + size_t(x) * 4, 4);
            }
#endif
            for (; y < ye; ++y)
                for (int32_t x = tx; x < xe; ++x)
                    std::memcpy(dst + size_t(x) * dst_stride + size_t(y) * 4, src + size_t(y) * src_stride + size_t(x) * 4, 4);
        }
    }
}

void box_columns_any(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, int32_t w, int32_t h,
                     int32_t r) {
    if (2 * r + 1 < 257) {
        std::vector<uint16_t> sums;
        box_columns(src, src_stride, dst, dst_stride, w, h, r, sums);
    } else {
        std::vector<uint32_t> sums;
        box_columns(src, src_stride, dst, dst_stride, w, h, r, sums);
    }
}

// The passes along columns of the packed image in `from`, going back and forth between the
// two work areas; the last pass writes to `target` when one is given. Returns where the
// result is.
uint8_t* column_passes(uint8_t* from, uint8_t* other, int32_t w, int32_t h, const std::vector<int32_t>& radii,
                       uint8_t* target = nullptr, size_t target_stride = 0) {
    const size_t packed = size_t(w) * 4;
    for (size_t k = 0; k < radii.size(); ++k) {
        const bool last = k + 1 == radii.size();
        if (last && target) {
            box_columns_any(from, packed, target, target_stride, w, h, radii[k]);
            return target;
        }
        box_columns_any(from, packed, other, packed, w, h, radii[k]);
        std::swap(from, other);
    }
    return from;
}

// Two work areas of the region's size. They are kept between calls on the same thread (up to
// a limit): fresh memory of that size costs more to page in than the blur itself.
class BlurScratch {
public:
    std::pair<uint8_t*, uint8_t*> get(size_t bytes) {
        if (size_ < bytes) {
            a_.reset(new uint8_t[bytes]);
            b_.reset(new uint8_t[bytes]);
            size_ = bytes;
        }
        return {a_.get(), b_.get()};
    }
    void release_if_large() {
        if (size_ > kKeptBytes) a_.reset(), b_.reset(), size_ = 0;
    }

private:
    static constexpr size_t kKeptBytes = size_t(16) << 20;
    std::unique_ptr<uint8_t[]> a_, b_;
    size_t size_ = 0;
};

// The rows as columns of the turned region: the column code is the one that vectorises.
void blur_region(uint8_t* origin, size_t stride, int32_t w, int32_t h, const std::vector<int32_t>& radii) {
    if (radii.empty()) return;
    thread_local BlurScratch scratch;
    const auto [a, b] = scratch.get(size_t(w) * size_t(h) * 4);
    // Turned: h wide, w tall.
    transpose(origin, stride, a, size_t(h) * 4, w, h);
    uint8_t* rows_done = column_passes(a, b, h, w, radii);
    uint8_t* free_area = rows_done == a ? b : a;
    transpose(rows_done, size_t(h) * 4, free_area, size_t(w) * 4, h, w);
    column_passes(free_area, rows_done, w, h, radii, origin, stride);
    scratch.release_if_large();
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

void fast_gaussian_blur_region(RgbaBitmap& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               float sigma) {
    if (!(sigma > 0.0f) || x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > image.width ||
        int64_t(y) + height > image.height) {
        return;
    }
    std::vector<int32_t> radii;
    for (int32_t w : gaussian_box_widths(sigma))
        if (w > 1) radii.push_back((w - 1) / 2);
    blur_region(image.row(y) + size_t(x) * 4, image.stride(), width, height, radii);
}

void fast_gaussian_blur(RgbaBitmap& image, float sigma) {
    fast_gaussian_blur_region(image, 0, 0, image.width, image.height, sigma);
}

}  // namespace zelmot
