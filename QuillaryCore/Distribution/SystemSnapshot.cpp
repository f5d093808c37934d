#include "QuillaryCore/Distribution/SystemSnapshot.hpp"

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "Platform/Power/PowerSupply.hpp"
#include "Platform/System/MachineInfo.hpp"
#include "Platform/System/SystemInfo.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Tools/Hardware.hpp"

namespace quillary::SystemSnapshot {
namespace {

constexpr std::uint64_t kMebibyte = 1'048'576;

const char* builtArchitecture() {
#if defined(__aarch64__)
    return "arm64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "unknown";
#endif
}

std::string line(const std::string& label, const std::string& value) { return fmt::format("{:<13}{}", label, value); }

std::optional<std::string> memoryLine(const std::map<std::string, std::uint64_t>& info, std::uint64_t totalMB) {
    auto free = info.find("MemFree");
    auto active = info.find("Active");
    if (free == info.end() || active == info.end()) return std::nullopt;
    std::uint64_t freeMB = free->second / kMebibyte;
    // Linux has no wired-page count.
    return line("RAM vm:", fmt::format("free={} MB  active={} MB  wired=unknown  used\u2248{} MB", freeMB,
                                       active->second / kMebibyte, totalMB > freeMB ? totalMB - freeMB : 0));
}

std::optional<std::string> diskLine() {
    const std::filesystem::path dataDir = Paths::userDataDir();
    std::error_code error;
    std::filesystem::space_info space = std::filesystem::space(dataDir, error);
    if (error || space.capacity == static_cast<std::uintmax_t>(-1) || space.available == static_cast<std::uintmax_t>(-1)) {
        return std::nullopt;
    }
    std::uint64_t freeMB = space.available / kMebibyte;
    std::uint64_t totalMB = space.capacity / kMebibyte;
    return line("Disk:", fmt::format("free={} MB  used={} MB  total={} MB  (at {})", freeMB,
                                     totalMB > freeMB ? totalMB - freeMB : 0, totalMB, dataDir.string()));
}

}  // namespace

std::string corePart(const std::string& appVersion) {
    const int total = platform::system::activeProcessorCount();
    const int performance = Hardware::performanceCoreCount();
    const std::uint64_t totalMB = platform::system::physicalMemoryBytes() / kMebibyte;
    const auto memory = platform::system::memoryInfo();

    std::vector<std::string> lines;
    lines.push_back(line("App:", "Quillary " + appVersion));
    lines.push_back(line("Linux:", platform::system::operatingSystemVersion()));
    lines.push_back(line("Model:", platform::system::productName().value_or("unknown")));
    lines.push_back(line("CPU:", fmt::format("{} cores total (perf={}, eff={}) {}", total, performance,
                                             std::max(0, total - performance), builtArchitecture())));
    lines.push_back(line("RAM total:", fmt::format("{} MB", totalMB)));
    if (auto vm = memoryLine(memory, totalMB)) lines.push_back(*vm);
    if (auto resident = platform::system::residentBytes()) {
        lines.push_back(line("RAM this:", fmt::format("{} MB resident", *resident / kMebibyte)));
    }
    lines.push_back(line("Thermal:", std::string("unknown  low-power=") +
                                         (platform::power::lowPowerModeEnabled() ? "on" : "off")));
    if (auto disk = diskLine()) lines.push_back(*disk);
    lines.push_back(line("Locale:", platform::system::localeIdentifier()));
    if (auto uptime = platform::system::uptimeSeconds()) {
        lines.push_back(line("Uptime:", fmt::format("{:.1f} h", *uptime / 3600.0)));
    } else {
        lines.push_back(line("Uptime:", "unknown"));
    }

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace quillary::SystemSnapshot
