#include "MLXCommon/Memory/MetalBudget.hpp"

#include "Platform/MLX/Memory.hpp"
#include "Platform/System/MachineInfo.hpp"

namespace mlxcommon::MetalBudget {
namespace {

namespace memory = platform::mlx::memory;

}  // namespace

std::optional<std::int64_t> availableBytes() { return availableBytes(maxRecommendedWorkingSet(), activeMemory()); }

std::optional<std::int64_t> availableBytes(std::int64_t recommendedWorkingSet, std::int64_t active) {
    if (recommendedWorkingSet == 0) return std::nullopt;
    std::int64_t left = recommendedWorkingSet - active - kHeadroomBytes;
    return left < 0 ? 0 : left;
}

std::int64_t totalMemory() { return static_cast<std::int64_t>(platform::system::physicalMemoryBytes()); }

std::int64_t maxRecommendedWorkingSet() { return static_cast<std::int64_t>(memory::recommendedWorkingSetSize()); }

std::int64_t activeMemory() { return static_cast<std::int64_t>(memory::activeMemory()); }

bool canFit(std::int64_t modelBytes) {
    if (maxRecommendedWorkingSet() == 0) return true;
    return *availableBytes() >= modelBytes;
}

std::int64_t pinMemory(double fraction) {
    auto limit = static_cast<std::int64_t>(static_cast<double>(maxRecommendedWorkingSet()) * fraction);
    return static_cast<std::int64_t>(memory::setWiredLimit(static_cast<std::size_t>(limit)));
}

std::int64_t unpinMemory() { return static_cast<std::int64_t>(memory::setWiredLimit(0)); }

}  // namespace mlxcommon::MetalBudget
