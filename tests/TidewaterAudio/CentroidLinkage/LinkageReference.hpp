#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace linkagetests {

using Points = std::vector<std::vector<double>>;

// `groups` clusters of `perGroup` points in `dimension` dimensions around
// random centres, drawn from a fixed seed.
Points clusteredPoints(std::uint32_t seed, int groups, int perGroup, int dimension, double spread);

// SciPy's answer for each case ({"points", "thresholds", "normalize"}): per
// case "linkage" rows, "monotonic" and the flat clusters "cuts".
nlohmann::json scipyReference(const nlohmann::json& cases);

// Whether two labelings put the same items together.
bool samePartition(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);

}  // namespace linkagetests
