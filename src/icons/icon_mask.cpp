#include <algorithm>
#include <cstdint>

#include "icons/icon_set.h"

namespace zelmot {

std::vector<uint8_t> make_icon_mask(const IconAsset& icon, int n) {
    if (n < 1 || n > kMaxIconMaskSide) return {};
    // Positions in units of 1/n source pixel: source pixel m spans [n·m, n·m + n), cell k spans
    // [64·k, 64·k + 64); the weights of one cell sum to 64 · 64.
    constexpr int64_t S = kIconSide;
    const int64_t N = n;
    struct Span {
        int first, last;
        int64_t weights[S];
    };
    std::vector<Span> spans(static_cast<size_t>(n));
    for (int64_t k = 0; k < N; ++k) {
        Span& s = spans[size_t(k)];
        s.first = int((S * k) / N);
        s.last = int((S * (k + 1) + N - 1) / N) - 1;
        for (int m = s.first; m <= s.last; ++m) {
            int64_t lo = std::max(N * m, S * k), hi = std::min(S * k + S, N * (m + 1));
            s.weights[m - s.first] = hi - lo;
        }
    }
    std::vector<uint8_t> mask(size_t(n) * size_t(n));
    for (int i = 0; i < n; ++i) {
        const Span& rows = spans[size_t(i)];
        for (int k = 0; k < n; ++k) {
            const Span& cols = spans[size_t(k)];
            int64_t sum = 0;
            for (int r = rows.first; r <= rows.last; ++r) {
                int64_t wr = rows.weights[r - rows.first];
                for (int m = cols.first; m <= cols.last; ++m) sum += icon.alpha(m, r) * wr * cols.weights[m - cols.first];
            }
            mask[size_t(i) * size_t(n) + size_t(k)] = uint8_t((sum + 2048) >> 12);
        }
    }
    return mask;
}

}  // namespace zelmot
