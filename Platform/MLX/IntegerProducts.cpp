#include "Platform/MLX/IntegerProducts.hpp"

#include <atomic>

namespace platform::mlx {

namespace {

std::atomic<bool> enabled{false};

}  // namespace

void setIntegerProducts(bool on) { enabled.store(on, std::memory_order_relaxed); }

bool integerProducts() { return enabled.load(std::memory_order_relaxed); }

}  // namespace platform::mlx
