#include "base/image_resize.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "base/band_workers.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELMOT_RESIZE_SSE2 1
#else
#define ZELMOT_RESIZE_SSE2 0
#endif

namespace zelmot {

namespace {

// [SECTION] The gathering resize
//
// The resizer spreads every input pixel over its output pixels one row at a time, in floats,
// rows decoded again at every edge repeat and rows written through a ring of partial sums,
// all on one thread. The resize below gathers instead: each input row is decoded and resized
// along x once, then each output row adds up its input rows, bands of output rows on the
// shared helper threads. Every output value is the same sum of the same products in the same
// order, with the resizer's own weights, so the bytes are the same.

// The weights of one axis: output pixel n is the sum, in this order, of input pixels
// source[n * per + t] (edges clamped) times weight[n * per + t], t < per. Pixels with fewer
// taps end in zero weights on their last pixel, which add nothing to the sum.
struct AxisTaps {
    size_t per = 0;
    std::vector<int32_t> source;
    std::vector<float> weight;
    int32_t first(size_t n) const { return source[n * per]; }
    int32_t last(size_t n) const { return source[n * per + per - 1]; }
};

AxisTaps axis_taps(stbir_filter filter, int32_t in, int32_t out) {
    // The scale and raw weights as the resizer computes them for a whole image. A group may
    // hold one weight more than its width.
    const float scale = float(out) / float(in);
    const size_t group = size_t(stbir__get_coefficient_width(filter, scale)) + 1;
    std::vector<float> raw;
    // The input pixels of each output pixel with their weights, in the resizer's order, zero
    // weights left out as they add nothing.
    std::vector<std::vector<std::pair<int32_t, float>>> gathered(static_cast<size_t>(out));
    const bool enlarging = stbir__use_upsampling(scale);
    if (enlarging) {
        // Output pixel n gathers input pixels n0..n1; their weights already add up to 1.
        const float radius = stbir__filter_info_table[filter].support(1 / scale) * scale;
        raw.resize(group);
        for (int n = 0; n < out; ++n) {
            int first = 0, last = 0;
            float center = 0.0f;
            stbir__contributors c{};
            stbir__calculate_sample_range_upsample(n, radius, scale, 0.0f, &first, &last, &center);
            stbir__calculate_coefficients_upsample(filter, scale, first, last, center, &c, raw.data());
            for (int k = c.n0; k <= c.n1; ++k) {
                const float w = raw[size_t(k - c.n0)];
                if (w != 0.0f) gathered[size_t(n)].emplace_back(std::clamp(k, 0, in - 1), w);
            }
        }
    } else {
        // Input pixel j - margin reaches output pixels n0..n1; turned around, in the order of j.
        const float reach = stbir__filter_info_table[filter].support(scale) / scale;
        const int margin = stbir__get_filter_pixel_margin(filter, scale);
        const int count = stbir__get_contributors(scale, filter, in, out);
        raw.resize(size_t(count) * group);
        for (int j = 0; j < count; ++j) {
            int first = 0, last = 0;
            float center = 0.0f;
            stbir__contributors c{};
            float* weights = raw.data() + size_t(j) * group;
            stbir__calculate_sample_range_downsample(j - margin, reach, scale, 0.0f, &first, &last, &center);
            stbir__calculate_coefficients_downsample(filter, scale, first, last, center, &c, weights);
            for (int n = std::max(c.n0, 0); n <= std::min(c.n1, out - 1); ++n) {
                const float w = weights[size_t(n - c.n0)];
                if (w != 0.0f) gathered[size_t(n)].emplace_back(std::clamp(j - margin, 0, in - 1), w);
            }
        }
    }
    AxisTaps taps;
    for (const auto& g : gathered) taps.per = std::max(taps.per, g.size());
    assert(taps.per > 0 && "every output pixel has an input pixel");
    taps.source.resize(size_t(out) * taps.per);
    taps.weight.resize(size_t(out) * taps.per, 0.0f);
    for (size_t n = 0; n < size_t(out); ++n) {
        // When shrinking, each output pixel's weights are made to add up to 1 as the resizer
        // does; its own normalisation looks at every input pixel for every output pixel, the
        // same sums in the same order are had here in one go over the taps.
        float normal = 1.0f;
        if (!enlarging) {
            float total = 0.0f;
            for (const auto& [from, w] : gathered[n]) total += w;
            normal = 1.0f / total;
        }
        for (size_t t = 0; t < taps.per; ++t) {
            const size_t k = n * taps.per + t;
            if (t < gathered[n].size()) {
                taps.source[k] = gathered[n][t].first;
                taps.weight[k] = gathered[n][t].second * normal;
            } else {
                taps.source[k] = gathered[n].back().first;
            }
        }
    }
    return taps;
}

// One input row as the resizer decodes it (each byte / 255 in floats), then resized along x:
// four floats per output pixel.
void resize_row(const uint8_t* row, int32_t in_w, const AxisTaps& across, float* decoded, float* out) {
    const size_t values = size_t(in_w) * 4;
    size_t i = 0;
#if ZELMOT_RESIZE_SSE2
    // A division, not a product with 1/255: the product differs in the last bit for half the bytes.
    const __m128i zero = _mm_setzero_si128();
    const __m128 full = _mm_set1_ps(255.0f);
    for (; i + 16 <= values; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
        _mm_storeu_ps(decoded + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), full));
        _mm_storeu_ps(decoded + i + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), full));
        _mm_storeu_ps(decoded + i + 8, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), full));
        _mm_storeu_ps(decoded + i + 12, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), full));
    }
#endif
    for (; i < values; ++i) decoded[i] = float(row[i]) / 255.0f;

    const size_t pixels = across.source.size() / across.per, per = across.per;
    const int32_t* source = across.source.data();
    const float* weight = across.weight.data();
    size_t n = 0;
#if ZELMOT_RESIZE_SSE2
    // Four output pixels at a time: their sums are independent, so their additions overlap.
    for (; n + 4 <= pixels; n += 4) {
        __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        const int32_t* f = source + n * per;
        const float* w = weight + n * per;
        for (size_t t = 0; t < per; ++t) {
            s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(decoded + size_t(f[t]) * 4), _mm_set1_ps(w[t])));
            s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(decoded + size_t(f[t + per]) * 4), _mm_set1_ps(w[t + per])));
            s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(decoded + size_t(f[t + 2 * per]) * 4), _mm_set1_ps(w[t + 2 * per])));
            s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(decoded + size_t(f[t + 3 * per]) * 4), _mm_set1_ps(w[t + 3 * per])));
        }
        _mm_storeu_ps(out + n * 4, s0);
        _mm_storeu_ps(out + n * 4 + 4, s1);
        _mm_storeu_ps(out + n * 4 + 8, s2);
        _mm_storeu_ps(out + n * 4 + 12, s3);
    }
#endif
    for (; n < pixels; ++n) {
        float sum[4] = {};
        for (size_t t = 0; t < per; ++t) {
            const float* pixel = decoded + size_t(source[n * per + t]) * 4;
            for (int c = 0; c < 4; ++c) sum[c] += pixel[c] * weight[n * per + t];
        }
        std::copy(sum, sum + 4, out + n * 4);
    }
}

// A value as the resizer writes its byte: clamped to 0..1, times 255, rounded in doubles.
uint8_t to_byte(float sum) {
    const float v = std::min(std::max(sum, 0.0f), 1.0f);
    return uint8_t(int(double(v * 255.0f) + 0.5));
}

#if ZELMOT_RESIZE_SSE2
// Four values to_byte'd, as 32-bit integers. The rounding stays in floats and is still exact:
// v + 0.5 truncated is v's whole part, plus one when its fraction is a half or more, and for
// v in 0..255 that fraction is exact in floats.
__m128i to_bytes(__m128 sum) {
    const __m128 v = _mm_mul_ps(_mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(1.0f)), _mm_set1_ps(255.0f));
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)));  // all ones: -1
    return _mm_sub_epi32(whole, up);
}
#endif

// Output row y from the resized input rows (row r at rows[r % window]), written as bytes.
// `tap_rows` has room for a pointer per tap.
void finish_row(const AxisTaps& down, int32_t y, const float* rows, size_t window, size_t values, const float** tap_rows,
                uint8_t* out) {
    const size_t per = down.per;
    const float* weight = down.weight.data() + size_t(y) * per;
    const int32_t* source = down.source.data() + size_t(y) * per;
    for (size_t t = 0; t < per; ++t) tap_rows[t] = rows + size_t(source[t]) % window * values;
    size_t i = 0;
#if ZELMOT_RESIZE_SSE2
    for (; i + 16 <= values; i += 16) {
        __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        for (size_t t = 0; t < per; ++t) {
            const float* r = tap_rows[t] + i;
            const __m128 w = _mm_set1_ps(weight[t]);
            s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(r), w));
            s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(r + 4), w));
            s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(r + 8), w));
            s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(r + 12), w));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(to_bytes(s0), to_bytes(s1)),
                                               _mm_packs_epi32(to_bytes(s2), to_bytes(s3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#endif
    for (; i < values; ++i) {
        float sum = 0.0f;
        for (size_t t = 0; t < per; ++t) sum += tap_rows[t][i] * weight[t];
        out[i] = to_byte(sum);
    }
}

// Bands of output rows, each resizing the input rows it needs in a sliding window: the rows
// two bands share (the filter's reach) are resized by both, so a band is many reaches tall.
constexpr int32_t kBandsPerThread = 2;
constexpr int64_t kPixelsPerThread = int64_t(1) << 18;  // of the input or the output, the larger
constexpr unsigned kMostThreads = 8;

RgbaBitmap resize_gathering(const RgbaBitmap& source, int32_t width, int32_t height, stbir_filter filter) {
    assert(!source.empty() && width > 0 && height > 0 && "resizing needs pixels on both sides");
    assert(source.pixels.size() == size_t(source.width) * size_t(source.height) * 4 && "bitmap size mismatch");
    const AxisTaps across = axis_taps(filter, source.width, width), down = axis_taps(filter, source.height, height);
    RgbaBitmap out(width, height);
    const int64_t by_size =
        std::max(int64_t(source.width) * source.height, int64_t(width) * height) / kPixelsPerThread;
    const unsigned threads = unsigned(std::clamp<int64_t>(
        std::min<int64_t>({by_size, height, std::max(1u, std::thread::hardware_concurrency())}), 1, kMostThreads));
    const int32_t bands = std::min<int32_t>(height, int32_t(threads) * kBandsPerThread);
    const int32_t band_rows = (height + bands - 1) / bands;

    // The input rows of output row y run from down.first(y) to down.last(y), both growing
    // with y; the window holds the most any row needs.
    size_t window = 0;
    for (int32_t y = 0; y < height; ++y) {
        assert((y == 0 || (down.first(size_t(y)) >= down.first(size_t(y) - 1) &&
                           down.last(size_t(y)) >= down.last(size_t(y) - 1))) &&
               "the rows of a resize move down the image");
        window = std::max(window, size_t(down.last(size_t(y)) - down.first(size_t(y)) + 1));
    }
    // Work memory, one set per thread, had here so that a lack of memory is this call's error
    // and not a helper's.
    const size_t values = size_t(width) * 4;
    struct Work {
        std::vector<float> decoded, rows;
        std::vector<const float*> tap_rows;
    };
    std::vector<Work> work(threads);
    for (Work& w : work) {
        w.decoded.resize(size_t(source.width) * 4);
        w.rows.resize(window * values);
        w.tap_rows.resize(down.per);
    }

    std::atomic<int32_t> next_band{0};
    BandWorkers::get().run(threads, [&](unsigned slot) {
        Work& w = work[slot];
        for (int32_t band; (band = next_band.fetch_add(1, std::memory_order_relaxed)) * band_rows < height;) {
            const int32_t y0 = band * band_rows, y1 = std::min(height, y0 + band_rows);
            int32_t next_row = down.first(size_t(y0));
            for (int32_t y = y0; y < y1; ++y) {
                for (; next_row <= down.last(size_t(y)); ++next_row) {
                    resize_row(source.row(next_row), source.width, across, w.decoded.data(),
                               w.rows.data() + size_t(next_row) % window * values);
                }
                finish_row(down, y, w.rows.data(), window, values, w.tap_rows.data(), out.row(y));
            }
        }
    });
    return out;
}

}  // namespace

RgbaBitmap resize_catmull_rom(const RgbaBitmap& source, int32_t width, int32_t height) {
    return resize_gathering(source, width, height, STBIR_FILTER_CATMULLROM);
}

RgbaBitmap resize_triangle(const RgbaBitmap& source, int32_t width, int32_t height) {
    return resize_gathering(source, width, height, STBIR_FILTER_TRIANGLE);
}

}  // namespace zelmot
