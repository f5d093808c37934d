#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::power {

// The kind of source now providing power, read from
// <sysfsRoot>/class/power_supply: "AC Power" when an adapter is online (or a
// system battery is not discharging), "Battery Power" when a system battery
// discharges with no adapter online; nothing when the system lists no source.
// Device batteries (mice, headsets) do not count.
std::optional<std::string> providingPowerSourceType(const std::filesystem::path& sysfsRoot = "/sys");

// Whether the platform's power profile is set to save power
// (<sysfsRoot>/firmware/acpi/platform_profile reads "low-power").
bool lowPowerModeEnabled(const std::filesystem::path& sysfsRoot = "/sys");

}  // namespace platform::power
