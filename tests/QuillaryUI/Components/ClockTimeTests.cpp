#include "QuillaryUI/Components/ClockTime.hpp"

#include <ctime>

#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

// Five past two in the afternoon, local time, on Wednesday 4 June 2025.
std::chrono::system_clock::time_point fivePastTwo() {
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 4;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(ClockTimeTest, GermanUsesTheTwentyFourHourClockAndUSEnglishTheTwelveHourOne) {
    EXPECT_EQ(ClockTime::string(fivePastTwo(), "de_DE"), "14:05");
    const std::string american = ClockTime::string(fivePastTwo(), "en_US");
    EXPECT_TRUE(american.starts_with("2:05")) << american;
    EXPECT_TRUE(american.ends_with("PM")) << american;
}

TEST(ClockTimeTest, TheWeekdayComesBeforeTheTimeInTheLocalesWords) {
    EXPECT_EQ(ClockTime::dayAndTime(fivePastTwo(), "de_DE"), "Mi., 14:05");
    const std::string american = ClockTime::dayAndTime(fivePastTwo(), "en_US");
    EXPECT_TRUE(american.starts_with("Wed 2:05")) << american;
}

TEST(ClockTimeTest, DateAndTimeCarryTheMediumDate) {
    const std::string german = ClockTime::dateAndTime(fivePastTwo(), "de_DE");
    EXPECT_NE(german.find("04.06.2025"), std::string::npos) << german;
    EXPECT_NE(german.find("14:05"), std::string::npos) << german;
}

}  // namespace
}  // namespace quillary::ui
