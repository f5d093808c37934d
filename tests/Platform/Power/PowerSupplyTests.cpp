#include "Platform/Power/PowerSupply.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

using platform::power::lowPowerModeEnabled;
using platform::power::providingPowerSourceType;
using testsupport::writeFile;

namespace {

void supply(const testsupport::TempDir& root, const std::string& name, const std::string& type,
            const std::string& field, const std::string& value) {
    writeFile(root / ("class/power_supply/" + name + "/type"), type + "\n");
    writeFile(root / ("class/power_supply/" + name + "/" + field), value + "\n");
}

}  // namespace

TEST(PowerSupply, ReadsWhatProvidesPowerFromAFakeSysfs) {
    testsupport::TempDir root;
    EXPECT_FALSE(providingPowerSourceType(root.path()));

    supply(root, "BAT0", "Battery", "status", "Discharging");
    supply(root, "AC", "Mains", "online", "0");
    EXPECT_EQ(providingPowerSourceType(root.path()), "Battery Power");

    supply(root, "AC", "Mains", "online", "1");
    EXPECT_EQ(providingPowerSourceType(root.path()), "AC Power");

    supply(root, "AC", "Mains", "online", "0");
    supply(root, "BAT0", "Battery", "status", "Full");
    EXPECT_EQ(providingPowerSourceType(root.path()), "AC Power");
}

TEST(PowerSupply, DeviceBatteriesAndTheLowPowerProfile) {
    testsupport::TempDir root;
    supply(root, "hid-mouse-battery", "Battery", "status", "Discharging");
    writeFile(root / "class/power_supply/hid-mouse-battery/scope", "Device\n");
    EXPECT_FALSE(providingPowerSourceType(root.path()));

    EXPECT_FALSE(lowPowerModeEnabled(root.path()));
    writeFile(root / "firmware/acpi/platform_profile", "low-power\n");
    EXPECT_TRUE(lowPowerModeEnabled(root.path()));
}
