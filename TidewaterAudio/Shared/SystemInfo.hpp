#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {

// The host in one line, and the process's resident memory.
class SystemInfo {
public:
    // Linux builds run on no Apple hardware, whatever the architecture.
    static constexpr bool isAppleSilicon = false;
    static constexpr bool isIntelMac = false;

    // "Linux <version>, arch=<machine>, chip=<CPU model>, cores=<active>/<all>, mem=<size>".
    static std::string summary();
    static std::optional<std::uint64_t> currentResidentMemoryBytes();
    static std::optional<std::uint64_t> peakResidentMemoryBytes();
    // Writes "Host environment: " + summary() once per process.
    static void logOnce(const AppLogger& logger);
    // The size in binary units, as a memory size is shown: "16 GB", "1.5 GB".
    static std::string memoryText(std::uint64_t bytes);
};

}  // namespace tidewater
