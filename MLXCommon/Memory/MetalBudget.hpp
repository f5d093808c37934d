#pragma once

#include <cstdint>
#include <optional>

namespace mlxcommon {

// The array library's memory budget: what is free, whether a model fits,
// and the wired (kept resident) limit. On a device that reports no
// recommended working set (0), every model fits and nothing is "available".
namespace MetalBudget {

inline constexpr std::int64_t kHeadroomBytes = 268'435'456;

// Recommended working set − active memory − 256 MiB, never below 0; absent without a working set.
std::optional<std::int64_t> availableBytes();
// The same rule for given figures.
std::optional<std::int64_t> availableBytes(std::int64_t recommendedWorkingSet, std::int64_t active);
std::int64_t totalMemory();
std::int64_t maxRecommendedWorkingSet();
std::int64_t activeMemory();
bool canFit(std::int64_t modelBytes);
// Sets the wired limit to the working set × fraction; returns the limit before.
std::int64_t pinMemory(double fraction);
// Sets the wired limit to 0; returns the limit before.
std::int64_t unpinMemory();

}  // namespace MetalBudget

}  // namespace mlxcommon
