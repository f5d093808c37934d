#pragma once

#include <cstdint>
#include <vector>

namespace tidewater {

// Minimum-cost assignment of an n × n cost matrix (row-major), by shortest
// augmenting paths with potentials: the column of each row, −1 for none.
// Costs must stay far below 2^61.
class Hungarian {
public:
    static std::vector<std::int64_t> solve(const std::vector<std::int64_t>& costSquare, std::int64_t n);
};

}  // namespace tidewater
