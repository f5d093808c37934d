#include "Platform/Power/PowerSupply.hpp"

#include <fstream>

namespace platform::power {
namespace {

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> providingPowerSourceType(const std::filesystem::path& sysfsRoot) {
    std::error_code error;
    std::filesystem::directory_iterator entries(sysfsRoot / "class" / "power_supply", error);
    if (error) return std::nullopt;
    bool adapterOnline = false;
    bool batteryPresent = false;
    bool batteryDischarging = false;
    for (const auto& entry : entries) {
        const auto& folder = entry.path();
        const std::string type = firstLine(folder / "type");
        if (firstLine(folder / "scope") == "Device") continue;
        if (type == "Battery") {
            batteryPresent = true;
            if (firstLine(folder / "status") == "Discharging") batteryDischarging = true;
        } else if (!type.empty() && firstLine(folder / "online") == "1") {
            adapterOnline = true;
        }
    }
    if (adapterOnline) return "AC Power";
    if (batteryDischarging) return "Battery Power";
    if (batteryPresent) return "AC Power";
    return std::nullopt;
}

bool lowPowerModeEnabled(const std::filesystem::path& sysfsRoot) {
    return firstLine(sysfsRoot / "firmware" / "acpi" / "platform_profile") == "low-power";
}

}  // namespace platform::power
