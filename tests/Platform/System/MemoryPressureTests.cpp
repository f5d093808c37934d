#include "Platform/System/MemoryPressure.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace platform::system {
namespace {

const char* pressureText =
    "some avg10=12.50 avg60=3.00 avg300=1.00 total=123\n"
    "full avg10=4.25 avg60=1.00 avg300=0.50 total=45\n";

TEST(MemoryPressure, ReadsTheStallFigures) {
    EXPECT_EQ(parsePressureStall(pressureText), (MemoryPressureReading::Stall{12.5, 4.25}));
    // Kernels before 5.13 write no "full" line for the whole system.
    EXPECT_EQ(parsePressureStall("some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"), (MemoryPressureReading::Stall{0, 0}));
    EXPECT_FALSE(parsePressureStall(""));
    EXPECT_FALSE(parsePressureStall("some total=1\n"));
}

TEST(MemoryPressure, ReadsFreeMemory) {
    EXPECT_EQ(parseMemInfo("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable:   250 kB\n"),
              (MemoryPressureReading::Available{250 * 1024, 1000 * 1024}));
    EXPECT_FALSE(parseMemInfo("MemTotal:  1000 kB\n"));
}

TEST(MemoryPressure, PrefersTheSystemFiguresThenTheCgroupsThenFreeMemory) {
    testsupport::TempDir proc;
    testsupport::TempDir cgroup;
    testsupport::writeFile(proc / "meminfo", "MemTotal: 100 kB\nMemAvailable: 5 kB\n");
    EXPECT_EQ(readMemoryPressure(proc.path(), cgroup.path()).available, (MemoryPressureReading::Available{5 * 1024, 100 * 1024}));

    testsupport::writeFile(proc / "self" / "cgroup", "0::/user.slice/app.scope\n");
    testsupport::writeFile(cgroup / "user.slice" / "app.scope" / "memory.pressure",
                           "some avg10=1.00 avg60=0 avg300=0 total=0\nfull avg10=0.50 avg60=0 avg300=0 total=0\n");
    MemoryPressureReading fromCgroup = readMemoryPressure(proc.path(), cgroup.path());
    EXPECT_EQ(fromCgroup.stall, (MemoryPressureReading::Stall{1.0, 0.5}));
    EXPECT_FALSE(fromCgroup.available);

    testsupport::writeFile(proc / "pressure" / "memory", pressureText);
    EXPECT_EQ(readMemoryPressure(proc.path(), cgroup.path()).stall, (MemoryPressureReading::Stall{12.5, 4.25}));
}

TEST(MemoryPressure, NothingToReadGivesAnEmptyReading) {
    testsupport::TempDir proc;
    EXPECT_EQ(readMemoryPressure(proc.path(), proc / "cgroup"), MemoryPressureReading{});
}

}  // namespace
}  // namespace platform::system
