#pragma once

#include "Platform/System/MemoryPressure.hpp"

namespace quillary {

enum class MemoryPressureLevel { normal, warning, critical };

// The case name, as logged: "normal", "warning", "critical".
const char* caseName(MemoryPressureLevel level);

// The level a reading stands for. Stall figures: critical from 10 % of the
// time with every task waiting, warning from 10 % with some task waiting.
// Free memory: critical below 5 % of the total available, warning below
// 10 %. No reading counts as normal.
MemoryPressureLevel memoryPressureLevel(const platform::system::MemoryPressureReading& reading);

}  // namespace quillary
