#pragma once

#include <cstddef>

namespace platform::coreml {

// Storage for large tensors. A prediction frees and allocates the same few
// large sizes again and again; handing each back to the system costs page
// faults and cross-core TLB flushes on every operation, so freed large
// blocks are kept (up to a bound) and reused.
void* acquireTensorMemory(std::size_t bytes);
void releaseTensorMemory(void* block, std::size_t bytes);
// Returns every kept block to the system.
void trimTensorMemory();

}  // namespace platform::coreml
