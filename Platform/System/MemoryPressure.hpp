#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::system {

// How hard the system is pressed for memory, from the best signal it offers.
struct MemoryPressureReading {
    // Pressure stall information: the share of the last 10 seconds in which
    // some task (`some`) or every task (`full`) waited for memory, in percent.
    struct Stall {
        double someAvg10 = 0;
        double fullAvg10 = 0;
        bool operator==(const Stall&) const = default;
    };
    // /proc/meminfo, for kernels without pressure stall information.
    struct Available {
        std::int64_t availableBytes = 0;
        std::int64_t totalBytes = 0;
        bool operator==(const Available&) const = default;
    };

    std::optional<Stall> stall;
    std::optional<Available> available;

    bool operator==(const MemoryPressureReading&) const = default;
};

// The system-wide stall figures of <procRoot>/pressure/memory, else those of
// this process's cgroup (<cgroupRoot>/<its path>/memory.pressure), else
// MemAvailable and MemTotal of <procRoot>/meminfo. Empty when none reads.
MemoryPressureReading readMemoryPressure(const std::filesystem::path& procRoot = "/proc",
                                         const std::filesystem::path& cgroupRoot = "/sys/fs/cgroup");

// The "some" and "full" avg10 figures of a pressure file's text; none
// without a "some" line.
std::optional<MemoryPressureReading::Stall> parsePressureStall(std::string_view text);
// MemAvailable and MemTotal of a meminfo text; none when either is missing.
std::optional<MemoryPressureReading::Available> parseMemInfo(std::string_view text);

}  // namespace platform::system
