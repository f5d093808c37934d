#include "Platform/CoreML/HalfPrecisionStates.hpp"

#include <atomic>

namespace platform::coreml {

namespace {

std::atomic<bool> on{true};

}  // namespace

void setHalfPrecisionStates(bool value) { on.store(value, std::memory_order_relaxed); }

bool halfPrecisionStates() { return on.load(std::memory_order_relaxed); }

}  // namespace platform::coreml
