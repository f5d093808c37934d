#include "QuillaryCore/Automation/ProcessingWindows.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/TestSupport/ScopedTimeZone.hpp"

namespace quillary {
namespace {

struct WindowCase {
    std::vector<std::string> windows;
    const char* clock;
    bool allowed;
};

TEST(ProcessingWindowsTest, WindowsOfTheMachinesClock) {
    testsupport::ScopedTimeZone zone("UTC");
    const std::vector<WindowCase> cases{
        {{"22:00-06:00"}, "23:30", true},
        {{"22:00-06:00"}, "05:59", true},
        {{"22:00-06:00"}, "06:00", false},
        {{"22:00-06:00"}, "12:00", false},
        {{"09:00-17:00"}, "09:00", true},
        {{"09:00-17:00"}, "16:59", true},
        {{"09:00-17:00"}, "17:00", false},
        {{"09:00-09:00"}, "09:00", false},
        {{"09:00-09:00"}, "15:00", false},
        {{"overnight"}, "12:00", true},
        {{"24:00-06:00"}, "12:00", true},
        {{}, "12:00", true},
        {{" 08:00 - 12:00\t", "overnight"}, "10:15", true},
        {{" 08:00 - 12:00\t", "overnight"}, "12:15", false},
        {{"-08:00-12:00"}, "10:00", true},
        {{"9:5-10:0"}, "09:05", true},
        {{"9:5-10:0"}, "09:04", false},
        {{"08:00-12:00-13:00"}, "10:00", true},
        {{"08:60-12:00", "13:00-14:00"}, "10:00", false},
        {{"07:00-08:00", "13:00-14:00"}, "13:30", true},
    };
    for (const WindowCase& each : cases) {
        const auto now = *TimeText::parse(std::string("2024-05-02T") + each.clock + ":42Z");
        std::string listed;
        for (const std::string& window : each.windows) listed += "[" + window + "]";
        EXPECT_EQ(ProcessingWindows::isAllowed(now, true, each.windows), each.allowed) << listed << " " << each.clock;
    }
}

TEST(ProcessingWindowsTest, SwitchedOffAllowsEverything) {
    testsupport::ScopedTimeZone zone("UTC");
    EXPECT_TRUE(ProcessingWindows::isAllowed(*TimeText::parse("2024-05-02T12:00:00Z"), false, {"00:00-00:01"}));
}

TEST(ProcessingWindowsTest, TheClockIsTheMachinesZone) {
    testsupport::ScopedTimeZone zone("Europe/Berlin");
    // 21:30 UTC is 23:30 in Berlin in May.
    EXPECT_TRUE(ProcessingWindows::isAllowed(*TimeText::parse("2024-05-02T21:30:00Z"), true, {"22:00-06:00"}));
    EXPECT_FALSE(ProcessingWindows::isAllowed(*TimeText::parse("2024-05-02T19:30:00Z"), true, {"22:00-06:00"}));
}

}  // namespace
}  // namespace quillary
