#include "TidewaterAudio/Diarizer/Hungarian.hpp"

namespace tidewater {
namespace {

constexpr std::int64_t infinity = 2305843009213693951LL;

}  // namespace

// Rows and columns count from 1; column 0 is the work slot of the path search.
std::vector<std::int64_t> Hungarian::solve(const std::vector<std::int64_t>& costSquare, std::int64_t n) {
    if (n <= 0) return {};
    const auto size = static_cast<std::size_t>(n + 1);
    std::vector<std::int64_t> u(size, 0), v(size, 0), p(size, 0), way(size, 0);
    for (std::int64_t i = 1; i <= n; ++i) {
        p[0] = i;
        std::int64_t j0 = 0;
        std::vector<std::int64_t> minv(size, infinity);
        std::vector<bool> used(size, false);
        do {
            used[j0] = true;
            const std::int64_t i0 = p[j0];
            std::int64_t delta = infinity;
            std::int64_t j1 = 0;
            for (std::int64_t j = 1; j <= n; ++j) {
                if (used[j]) continue;
                const std::int64_t cur = costSquare[(i0 - 1) * n + (j - 1)] - u[i0] - v[j];
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            for (std::int64_t j = 0; j <= n; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        do {
            const std::int64_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<std::int64_t> assignment(static_cast<std::size_t>(n), -1);
    for (std::int64_t j = 1; j <= n; ++j) {
        if (p[j] != 0) assignment[p[j] - 1] = j - 1;
    }
    return assignment;
}

}  // namespace tidewater
