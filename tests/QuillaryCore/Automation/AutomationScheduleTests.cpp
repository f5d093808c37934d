#include "QuillaryCore/Automation/AutomationSchedule.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/TestSupport/ScopedTimeZone.hpp"

namespace quillary {
namespace {

using Reason = AutomationSkipReason;
using AutomationSchedule::TimePoint;

TimePoint at(const std::string& iso) { return *TimeText::parse(iso); }

struct DelayCase {
    const char* zone;
    const char* dailyTime;
    const char* reference;
    double delay;
};

TEST(AutomationScheduleTest, NextFireDelayInTheMachinesZone) {
    const std::vector<DelayCase> cases{
        {"UTC", "09:00", "2024-05-02T08:59:30Z", 30},
        {"UTC", "09:00", "2024-05-02T09:00:00Z", 86'400},
        {"UTC", "09:00", "2024-05-02T09:00:01Z", 86'399},
        {"UTC", "9:0", "2024-05-02T08:00:00Z", 3'600},
        {"UTC", ":09::00", "2024-05-02T08:00:00Z", 3'600},
        {"UTC", "09:00:00", "2024-05-02T08:00:00Z", 0},
        {"UTC", "0900", "2024-05-02T08:00:00Z", 0},
        {"UTC", "9h00", "2024-05-02T08:00:00Z", 0},
        {"UTC", "", "2024-05-02T08:00:00Z", 0},
        // 09:00 in Berlin is 07:00 UTC in summer, 08:00 in winter.
        {"Europe/Berlin", "09:00", "2024-05-02T06:00:00Z", 3'600},
        {"Europe/Berlin", "09:00", "2024-01-10T07:00:00Z", 3'600},
        // The night the clocks go forward: 00:30 CET to 09:00 CEST is 7.5 h.
        {"Europe/Berlin", "09:00", "2024-03-30T23:30:00Z", 27'000},
        // Just after the slot the day before: one day exactly, so the next
        // fire is 10:00 by the clock; the runner re-arms after it.
        {"Europe/Berlin", "09:00", "2024-03-30T08:00:00Z", 86'400},
        // The night the clocks go back: 00:30 CEST to 09:00 CET is 9.5 h.
        {"Europe/Berlin", "09:00", "2024-10-26T22:30:00Z", 34'200},
    };
    for (const DelayCase& each : cases) {
        testsupport::ScopedTimeZone zone(each.zone);
        EXPECT_DOUBLE_EQ(AutomationSchedule::nextFireDelayLocal(each.dailyTime, at(each.reference)), each.delay)
            << each.zone << " " << each.dailyTime << " " << each.reference;
    }
}

TEST(AutomationScheduleTest, TheUTCDelayIgnoresTheMachinesZone) {
    testsupport::ScopedTimeZone zone("Europe/Berlin");
    EXPECT_DOUBLE_EQ(AutomationSchedule::nextFireDelayUTC("09:00", at("2024-05-02T08:00:00Z")), 3'600);
    EXPECT_DOUBLE_EQ(AutomationSchedule::nextFireDelayUTC("09:00", at("2024-05-02T09:00:00Z")), 86'400);
    EXPECT_DOUBLE_EQ(AutomationSchedule::nextFireDelayUTC("nine", at("2024-05-02T09:00:00Z")), 0);
    EXPECT_TRUE(AutomationSchedule::isReadableDailyTime("9:5"));
    EXPECT_FALSE(AutomationSchedule::isReadableDailyTime("09:00:00"));
}

struct MissCase {
    const char* zone;
    std::optional<std::string> lastRun;
    const char* dailyTime;
    const char* now;
    bool missed;
};

TEST(AutomationScheduleTest, DidMissSlot) {
    const std::vector<MissCase> cases{
        {"UTC", std::nullopt, "09:00", "2024-05-02T08:00:00Z", false},
        {"UTC", "2024-05-01T09:00:00Z", "09:00", "2024-05-02T08:00:00Z", false},
        {"UTC", std::nullopt, "09:00", "2024-05-02T10:00:00Z", true},
        {"UTC", std::nullopt, "09:00", "2024-05-02T09:00:00Z", true},
        {"UTC", "2024-05-02T06:00:00Z", "09:00", "2024-05-02T10:00:00Z", true},
        {"UTC", "2024-05-02T09:00:00Z", "09:00", "2024-05-02T10:00:00Z", false},
        {"UTC", "2024-05-02T11:00:00+02:00", "09:00", "2024-05-02T10:00:00Z", false},
        {"UTC", "yesterday", "09:00", "2024-05-02T10:00:00Z", true},
        {"UTC", "2024-05-02T09:30:00.500Z", "09:00", "2024-05-02T10:00:00Z", true},
        {"UTC", std::nullopt, "0900", "2024-05-02T10:00:00Z", false},
        // Berlin's 09:00 is 07:00 UTC in May.
        {"Europe/Berlin", "2024-05-02T06:59:59Z", "09:00", "2024-05-02T07:30:00Z", true},
        {"Europe/Berlin", "2024-05-02T07:00:00Z", "09:00", "2024-05-02T07:30:00Z", false},
        {"Europe/Berlin", std::nullopt, "09:00", "2024-05-02T06:30:00Z", false},
        // After the clocks went forward the slot is 07:00 UTC, not 08:00.
        {"Europe/Berlin", "2024-03-30T08:00:00Z", "09:00", "2024-03-31T07:30:00Z", true},
    };
    for (const MissCase& each : cases) {
        testsupport::ScopedTimeZone zone(each.zone);
        EXPECT_EQ(AutomationSchedule::didMissSlot(each.lastRun, each.dailyTime, at(each.now)), each.missed)
            << each.zone << " " << each.lastRun.value_or("<none>") << " " << each.now;
    }
}

TEST(AutomationScheduleTest, SkipReasonsInTheirFixedOrder) {
    EXPECT_EQ(AutomationSchedule::skipReasons(false, false, true, true, false),
              (std::vector<Reason>{Reason::dailyCheckDisabled, Reason::lowPowerMode, Reason::onBattery,
                                   Reason::outsideProcessingWindow, Reason::noAutoDownloadShows}));
    EXPECT_EQ(AutomationSchedule::skipReason(false, false, true, true, false), Reason::dailyCheckDisabled);
    EXPECT_TRUE(AutomationSchedule::skipReasons(true, true, false, false, true).empty());
    EXPECT_EQ(AutomationSchedule::skipReason(true, true, false, false, true), Reason::ok);
    EXPECT_EQ(AutomationSchedule::skipReasons(true, true, true, true, true),
              (std::vector<Reason>{Reason::lowPowerMode, Reason::onBattery}));
    EXPECT_EQ(AutomationSchedule::skipReason(true, false, false, false, false), Reason::outsideProcessingWindow);
}

TEST(AutomationScheduleTest, DockPolicyHidesTheIconOnlyInTheBackgroundWithoutAWindow) {
    for (int bits = 0; bits < 8; ++bits) {
        const bool background = bits & 1, hide = bits & 2, windowOpen = bits & 4;
        const DockPolicy expected = background && hide && !windowOpen ? DockPolicy::accessory : DockPolicy::regular;
        EXPECT_EQ(AutomationSchedule::dockPolicy(background, hide, windowOpen), expected) << bits;
    }
}

struct CatchUpCase {
    std::optional<std::string> lastCheck;
    const char* dailyTime;
    const char* now;
    bool catchUp;
};

TEST(AutomationScheduleTest, ShouldCatchUpReadsTheDailyTimeAsUTC) {
    testsupport::ScopedTimeZone zone("Europe/Berlin");
    const std::vector<CatchUpCase> cases{
        {std::nullopt, "23:00", "2024-05-02T00:01:00Z", true},
        {"2024-05-02T08:59:59+00:00", "09:00", "2024-05-02T09:30:00Z", true},
        {"2024-05-02", "09:00", "2024-05-02T09:30:00Z", true},
        {"2024-05-02T08:59:59+00:00", "09:00", "2024-05-02T08:30:00Z", false},
        {"2024-05-02T09:00:00Z", "09:00", "2024-05-02T09:30:00Z", false},
        {"2024-05-02T11:10:00+0200", "09:00", "2024-05-02T09:30:00Z", false},
        {"2024-05-02T10:50:00+0200", "09:00", "2024-05-02T09:30:00Z", true},
        {"2024-05-02T09:10:00", "09:00", "2024-05-02T09:30:00Z", false},
        {"not a time", "09:00", "2024-05-02T09:30:00Z", true},
        {std::nullopt, "nine", "2024-05-02T09:30:00Z", false},
    };
    for (const CatchUpCase& each : cases) {
        EXPECT_EQ(shouldCatchUp(each.lastCheck, each.dailyTime, at(each.now)), each.catchUp)
            << each.lastCheck.value_or("<none>") << " " << each.dailyTime << " " << each.now;
    }
}

}  // namespace
}  // namespace quillary
