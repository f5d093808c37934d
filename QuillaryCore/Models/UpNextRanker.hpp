#pragma once

#include <cstdint>
#include <vector>

namespace quillary {

// The priorities of the up-next list: the first of n episodes gets
// base + n - 1, the last exactly base. Ordinary pending episodes have 0, an
// episode pushed to the front the Unix time, which is far above these.
struct UpNextRanker {
    static constexpr std::int64_t base = 1'000'000;

    // Empty for a count of 0 or less.
    static std::vector<std::int64_t> rank(std::int64_t count) {
        std::vector<std::int64_t> ranks;
        for (std::int64_t i = count - 1; i >= 0; --i) ranks.push_back(base + i);
        return ranks;
    }
};

}  // namespace quillary
