#include "Platform/MLX/HalfPrecisionCaches.hpp"

#include <atomic>

namespace platform::mlx {

namespace {

std::atomic<bool> halfCaches{true};

}  // namespace

void setHalfPrecisionCaches(bool on) { halfCaches.store(on, std::memory_order_relaxed); }

bool halfPrecisionCaches() { return halfCaches.load(std::memory_order_relaxed); }

Dtype cacheDtype(Dtype computed) { return halfPrecisionCaches() ? Dtype::float16 : computed; }

}  // namespace platform::mlx
