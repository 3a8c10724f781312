#include "editor/fast_blur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/band_workers.h"
#include "base/rounding.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELMOT_BLUR_SSE2 1
#else
#define ZELMOT_BLUR_SSE2 0
#endif
// AVX2 is chosen at run time, so the program still runs on processors without it.
#if ZELMOT_BLUR_SSE2 && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZELMOT_BLUR_AVX2 1
#else
#define ZELMOT_BLUR_AVX2 0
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

std::atomic<BlurVectors> g_widest_vectors{BlurVectors::Avx2};
std::atomic<unsigned> g_most_threads{0};

bool use_sse2() { return ZELMOT_BLUR_SSE2 && g_widest_vectors.load(std::memory_order_relaxed) >= BlurVectors::Sse2; }

bool use_avx2() {
#if ZELMOT_BLUR_AVX2
    static const bool present = __builtin_cpu_supports("avx2");
    return present && g_widest_vectors.load(std::memory_order_relaxed) >= BlurVectors::Avx2;
#else
    return false;
#endif
}

#if ZELMOT_BLUR_AVX2
// `kBlocks` blocks of 32 bytes of the columns of box_columns, all the way down, their sums
// kept in registers (16-bit, with an exact reciprocal) and biased by half a box. In the
// registers the sums follow the byte order of the 128-bit halves of the unpack and pack
// instructions: bytes 0-7 and 16-23 in one, 8-15 and 24-31 in the other.
template <int kBlocks>
__attribute__((target("avx2"))) void box_column_blocks_avx2(const uint8_t* src, size_t src_stride, uint8_t* dst,
                                                            size_t dst_stride, int32_t h, int32_t r,
                                                            const Reciprocal16& rec, const uint16_t* sum) {
    const int32_t last = h - 1;
    const __m256i half = _mm256_set1_epi16(int16_t(rec.half)), mul = _mm256_set1_epi16(int16_t(rec.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(rec.shift);
    // Byte pairs (entering, leaving) times (1, -1): the change of each sum.
    const __m256i plus_minus = _mm256_set1_epi16(int16_t(0xFF01));
    __m256i lo[kBlocks], hi[kBlocks];
    for (int k = 0; k < kBlocks; ++k) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + 32 * k));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + 32 * k + 16));
        lo[k] = _mm256_add_epi16(_mm256_permute2x128_si256(first, second, 0x20), half);
        hi[k] = _mm256_add_epi16(_mm256_permute2x128_si256(first, second, 0x31), half);
    }
    // The rows entering and leaving the box, held at the edges.
    const uint8_t* in = src + size_t(std::min(r + 1, last)) * src_stride;
    const uint8_t* out = src;
    uint8_t* o = dst;
    for (int32_t y = 0; y < h; ++y, o += dst_stride) {
        if (y > 0 && y + r < last) in += src_stride;
        if (y > r) out += src_stride;
        for (int k = 0; k < kBlocks; ++k) {
            const __m256i qlo = _mm256_srl_epi16(_mm256_mulhi_epu16(lo[k], mul), shift);
            const __m256i qhi = _mm256_srl_epi16(_mm256_mulhi_epu16(hi[k], mul), shift);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32 * k), _mm256_packus_epi16(qlo, qhi));
            const __m256i vin = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * k));
            const __m256i vout = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 32 * k));
            lo[k] = _mm256_add_epi16(lo[k], _mm256_maddubs_epi16(_mm256_unpacklo_epi8(vin, vout), plus_minus));
            hi[k] = _mm256_add_epi16(hi[k], _mm256_maddubs_epi16(_mm256_unpackhi_epi8(vin, vout), plus_minus));
        }
    }
}

// box_columns for 16-bit sums with an exact reciprocal, column blocks one after the other.
__attribute__((target("avx2"))) void box_columns_avx2(const uint8_t* src, size_t src_stride, uint8_t* dst,
                                                      size_t dst_stride, size_t n, int32_t h, int32_t r,
                                                      const Reciprocal16& rec, const uint16_t* sum) {
    size_t i = 0;
    for (; i + 128 <= n; i += 128) box_column_blocks_avx2<4>(src + i, src_stride, dst + i, dst_stride, h, r, rec, sum + i);
    for (; i + 64 <= n; i += 64) box_column_blocks_avx2<2>(src + i, src_stride, dst + i, dst_stride, h, r, rec, sum + i);
    for (; i + 32 <= n; i += 32) box_column_blocks_avx2<1>(src + i, src_stride, dst + i, dst_stride, h, r, rec, sum + i);
    if (i == n) return;
    const uint32_t d = uint32_t(2 * r + 1);
    const int32_t last = h - 1;
    uint16_t rest[32];
    std::memcpy(rest, sum + i, (n - i) * sizeof(uint16_t));
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* o = dst + size_t(y) * dst_stride;
        const uint8_t* in = src + size_t(std::min(y + r + 1, last)) * src_stride;
        const uint8_t* out = src + size_t(std::max(y - r, 0)) * src_stride;
        for (size_t k = i; k < n; ++k) {
            o[k] = rounded_mean(rest[k - i], d);
            rest[k - i] = uint16_t(rest[k - i] + in[k] - out[k]);
        }
    }
}
#endif

// One box along every column, all columns at once so that memory is read row by row. The
// running sums are 16-bit where they fit (every box below 257 pixels).
template <class Sum>
void box_columns(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, int32_t w, int32_t h,
                 int32_t r, Sum* sum) {
    const uint32_t d = uint32_t(2 * r + 1);
    const size_t n = size_t(w) * 4;
    const int32_t last = h - 1;
    auto row = [&](int32_t y) { return src + size_t(y) * src_stride; };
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
    const bool vector = std::is_same_v<Sum, uint16_t> && rec.exact && use_sse2();
#if ZELMOT_BLUR_AVX2
    if constexpr (std::is_same_v<Sum, uint16_t>) {
        if (vector && use_avx2()) {
            box_columns_avx2(src, src_stride, dst, dst_stride, n, h, r, rec, sum);
            return;
        }
    }
#endif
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
    [[maybe_unused]] const bool sse2 = use_sse2();
    for (int32_t ty = 0; ty < h; ty += kTile) {
        for (int32_t tx = 0; tx < w; tx += kTile) {
            const int32_t ye = std::min(ty + kTile, h), xe = std::min(tx + kTile, w);
            int32_t y = ty;
#if ZELMOT_BLUR_SSE2
            for (; sse2 && y + 4 <= ye; y += 4) {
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

// The region is blurred in bands of this many rows, then of as many columns: each band's
// passes stay in the core's cache, and bands are independent, so threads can share them.
constexpr int32_t kBand = 64;

// Running sums of one band (at most kBand pixels wide), reused by all of its passes.
struct BandSums {
    uint16_t narrow[kBand * 4];
    uint32_t wide[kBand * 4];
};

void box_columns_any(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, int32_t w, int32_t h,
                     int32_t r, BandSums& sums) {
    if (2 * r + 1 < 257) {
        box_columns(src, src_stride, dst, dst_stride, w, h, r, sums.narrow);
    } else {
        box_columns(src, src_stride, dst, dst_stride, w, h, r, sums.wide);
    }
}

// The passes along the columns of the packed band in `from`, going back and forth between the
// two work areas. Returns where the result is.
uint8_t* column_passes(uint8_t* from, uint8_t* other, int32_t w, int32_t h, const std::vector<int32_t>& radii,
                       BandSums& sums) {
    const size_t packed = size_t(w) * 4;
    for (int32_t r : radii) {
        box_columns_any(from, packed, other, packed, w, h, r, sums);
        std::swap(from, other);
    }
    return from;
}

// The same from `src` to `dst`, which may be the same memory: the last pass writes there.
void column_passes(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, int32_t w, int32_t h,
                   const std::vector<int32_t>& radii, uint8_t* a, uint8_t* b, BandSums& sums) {
    const size_t packed = size_t(w) * 4;
    const uint8_t* from = src;
    size_t from_stride = src_stride;
    for (size_t k = 0; k < radii.size(); ++k) {
        if (k > 0 && k + 1 == radii.size()) {
            box_columns_any(from, from_stride, dst, dst_stride, w, h, radii[k], sums);
            return;
        }
        uint8_t* to = k % 2 == 0 ? a : b;
        box_columns_any(from, from_stride, to, packed, w, h, radii[k], sums);
        from = to;
        from_stride = packed;
    }
    // A single pass may not write where it reads, so it went to a work area.
    for (int32_t y = 0; y < h; ++y) std::memcpy(dst + size_t(y) * dst_stride, from + size_t(y) * packed, packed);
}

// Below this many pixels a thread, handing bands to helpers costs more than it saves.
constexpr int64_t kPixelsPerThread = int64_t(1) << 16;
constexpr unsigned kMostThreads = 8;

unsigned thread_count(int32_t w, int32_t h) {
    const int64_t bands = (std::min(w, h) + kBand - 1) / kBand;
    const int64_t by_size = int64_t(w) * h / kPixelsPerThread;
    const unsigned limit = g_most_threads.load(std::memory_order_relaxed);
    const int64_t machine = limit ? limit : std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::clamp<int64_t>(std::min({bands, by_size, machine}), 1, kMostThreads));
}

// Work memory for the bands, kept between calls: fresh memory costs more to page in than the
// blur itself. One block for the whole process, and only up to a limit.
struct Scratch {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

class ScratchCache {
public:
    Scratch take(size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            if (kept_.size >= bytes) return std::exchange(kept_, {});
        }
        return {std::make_unique_for_overwrite<uint8_t[]>(bytes), bytes};
    }
    void give_back(Scratch scratch) {
        if (scratch.size > kKeptBytes) return;
        std::lock_guard lock(mutex_);
        if (scratch.size > kept_.size) std::swap(kept_, scratch);
    }

private:
    static constexpr size_t kKeptBytes = size_t(16) << 20;
    std::mutex mutex_;
    Scratch kept_;
};

ScratchCache& scratch_cache() {
    static ScratchCache cache;
    return cache;
}

// Rows first: a band of rows is turned into columns (the column code is the one that
// vectorises), blurred and turned back in place. Then the columns, band by band.
void blur_region(uint8_t* origin, size_t stride, int32_t w, int32_t h, const std::vector<int32_t>& radii) {
    if (radii.empty()) return;
    const unsigned threads = thread_count(w, h);
    const size_t area = size_t(kBand) * 4 * size_t(std::max(w, h));
    Scratch scratch = scratch_cache().take(size_t(threads) * 2 * area);
    const int32_t row_bands = (h + kBand - 1) / kBand, column_bands = (w + kBand - 1) / kBand;
    std::atomic<int32_t> next_row_band{0}, next_column_band{0};
    auto rows = [&](unsigned slot) {
        uint8_t* a = scratch.data.get() + size_t(slot) * 2 * area;
        uint8_t* b = a + area;
        BandSums sums;
        for (int32_t band; (band = next_row_band.fetch_add(1, std::memory_order_relaxed)) < row_bands;) {
            const int32_t y0 = band * kBand, rows_here = std::min(kBand, h - y0);
            uint8_t* first = origin + size_t(y0) * stride;
            // Turned: rows_here wide, w tall.
            transpose(first, stride, a, size_t(rows_here) * 4, w, rows_here);
            const uint8_t* done = column_passes(a, b, rows_here, w, radii, sums);
            transpose(done, size_t(rows_here) * 4, first, stride, rows_here, w);
        }
    };
    auto columns = [&](unsigned slot) {
        uint8_t* a = scratch.data.get() + size_t(slot) * 2 * area;
        BandSums sums;
        for (int32_t band; (band = next_column_band.fetch_add(1, std::memory_order_relaxed)) < column_bands;) {
            const int32_t x0 = band * kBand, columns_here = std::min(kBand, w - x0);
            uint8_t* first = origin + size_t(x0) * 4;
            column_passes(first, stride, first, stride, columns_here, h, radii, a, a + area, sums);
        }
    };
    BandWorkers& workers = BandWorkers::get();
    workers.run(threads, rows);
    workers.run(threads, columns);
    scratch_cache().give_back(std::move(scratch));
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
    const int32_t m = round_to_i32(m_ideal);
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

void set_blur_limits(BlurVectors widest, unsigned threads) {
    g_widest_vectors.store(widest, std::memory_order_relaxed);
    g_most_threads.store(threads, std::memory_order_relaxed);
}

void fast_gaussian_blur(RgbaBitmap& image, float sigma) {
    fast_gaussian_blur_region(image, 0, 0, image.width, image.height, sigma);
}

}  // namespace zelmot
