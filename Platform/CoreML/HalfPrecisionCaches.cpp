#include "Platform/CoreML/HalfPrecisionCaches.hpp"

#include <atomic>

namespace platform::coreml {

namespace {

std::atomic<bool> on{true};

}  // namespace

void setHalfPrecisionCaches(bool value) { on.store(value, std::memory_order_relaxed); }

bool halfPrecisionCaches() { return on.load(std::memory_order_relaxed); }

}  // namespace platform::coreml
