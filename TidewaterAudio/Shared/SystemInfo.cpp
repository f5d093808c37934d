#include "TidewaterAudio/Shared/SystemInfo.hpp"

#include <cmath>

#include <fmt/format.h>

#include "Platform/System/MachineInfo.hpp"
#include "Platform/System/SystemInfo.hpp"
#include "TidewaterAudio/Shared/SystemInfoReporter.hpp"

namespace tidewater {
namespace {

std::string chipName() {
    const std::string brand = platform::system::cpuBrandString();
    if (!brand.empty()) return brand;
    return platform::system::productName().value_or("UnknownChip");
}

}  // namespace

std::string SystemInfo::memoryText(std::uint64_t bytes) {
    static constexpr const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    if (unit == 0) return fmt::format("{} bytes", bytes);
    const double rounded = std::round(value * 10) / 10;
    if (rounded == std::floor(rounded)) return fmt::format("{:.0f} {}", rounded, units[unit]);
    return fmt::format("{:.1f} {}", rounded, units[unit]);
}

std::string SystemInfo::summary() {
    return "Linux " + platform::system::operatingSystemVersion() + ", arch=" + platform::system::machineName() +
           ", chip=" + chipName() + ", cores=" + std::to_string(platform::system::activeProcessorCount()) + "/" +
           std::to_string(platform::system::processorCount()) +
           ", mem=" + memoryText(platform::system::physicalMemoryBytes());
}

std::optional<std::uint64_t> SystemInfo::currentResidentMemoryBytes() { return platform::system::residentBytes(); }

std::optional<std::uint64_t> SystemInfo::peakResidentMemoryBytes() { return platform::system::peakResidentBytes(); }

void SystemInfo::logOnce(const AppLogger& logger) { SystemInfoReporter::shared().logIfNeeded(logger); }

}  // namespace tidewater
