#include "QuillaryCore/Memory/MemoryPressureLevel.hpp"

namespace quillary {
namespace {

constexpr double stallCriticalPercent = 10;
constexpr double stallWarningPercent = 10;
constexpr double availableCriticalFraction = 0.05;
constexpr double availableWarningFraction = 0.10;

}  // namespace

const char* caseName(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::normal: return "normal";
        case MemoryPressureLevel::warning: return "warning";
        case MemoryPressureLevel::critical: return "critical";
    }
    return "normal";
}

MemoryPressureLevel memoryPressureLevel(const platform::system::MemoryPressureReading& reading) {
    if (reading.stall) {
        if (reading.stall->fullAvg10 >= stallCriticalPercent) return MemoryPressureLevel::critical;
        if (reading.stall->someAvg10 >= stallWarningPercent) return MemoryPressureLevel::warning;
        return MemoryPressureLevel::normal;
    }
    if (reading.available) {
        const double free = double(reading.available->availableBytes) / double(reading.available->totalBytes);
        if (free < availableCriticalFraction) return MemoryPressureLevel::critical;
        if (free < availableWarningFraction) return MemoryPressureLevel::warning;
    }
    return MemoryPressureLevel::normal;
}

}  // namespace quillary
