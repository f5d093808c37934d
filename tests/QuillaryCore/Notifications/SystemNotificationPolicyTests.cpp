#include "QuillaryCore/Notifications/SystemNotificationPolicy.hpp"

#include <ctime>

#include <gtest/gtest.h>

using namespace quillary;
using namespace quillary::SystemNotificationPolicy;

namespace {

std::chrono::system_clock::time_point todayAt(int hour, int minute) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

ForwardingSettings plain() { return ForwardingSettings{{}, true, {}, false, "22:00", "08:00"}; }

}  // namespace

TEST(SystemNotificationPolicy, DefaultsAndOverrides) {
    const auto noon = todayAt(12, 0);
    EXPECT_FALSE(shouldForwardToSystem(NotifKindKey::failure, plain(), std::nullopt, noon));
    EXPECT_FALSE(shouldForwardToSystem(NotifKindKey::newEpisode, plain(), std::nullopt, noon));
    EXPECT_TRUE(shouldForwardToSystem(NotifKindKey::storageWarning, plain(), std::nullopt, noon));

    auto overridden = plain();
    overridden.overrides = {{"newEpisode", true}, {"storageWarning", false}};
    EXPECT_TRUE(shouldForwardToSystem(NotifKindKey::newEpisode, overridden, std::nullopt, noon));
    EXPECT_FALSE(shouldForwardToSystem(NotifKindKey::storageWarning, overridden, std::nullopt, noon));

    overridden.notifyOnSuccess = false;
    overridden.overrides["runFinished"] = true;
    overridden.overrides["failure"] = true;
    EXPECT_FALSE(shouldForwardToSystem(NotifKindKey::newEpisode, overridden, std::nullopt, noon));
    EXPECT_FALSE(shouldForwardToSystem(NotifKindKey::runFinished, overridden, std::nullopt, noon));
    EXPECT_TRUE(shouldForwardToSystem(NotifKindKey::failure, overridden, std::nullopt, noon));
}

TEST(SystemNotificationPolicy, MediaTypeFilter) {
    const auto noon = todayAt(12, 0);
    auto settings = plain();
    EXPECT_TRUE(shouldForwardToSystem(NotifKindKey::modelReady, settings, std::nullopt, noon));
    settings.notifyMediaTypes = {"podcast"};
    EXPECT_FALSE(shouldForwardToSystem(NotifKindKey::modelReady, settings, std::string("youtube"), noon));
    EXPECT_TRUE(shouldForwardToSystem(NotifKindKey::modelReady, settings, std::string("podcast"), noon));
}

TEST(SystemNotificationPolicy, HourMinuteTexts) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    for (const Case& c : {Case{"7:5", 425}, Case{"07:05", 425}, Case{"0:0", 0}, Case{"23:59", 1439},
                          Case{"+7:05", 425}, Case{"::7::5", 425}, Case{"24:00", std::nullopt},
                          Case{"7", std::nullopt}, Case{"7:05:00", std::nullopt}, Case{" 7:05", std::nullopt},
                          Case{"7:60", std::nullopt}, Case{"-1:00", std::nullopt}, Case{"a:00", std::nullopt},
                          Case{"", std::nullopt}}) {
        EXPECT_EQ(minutesOfDay(c.text), c.minutes) << c.text;
    }
}

TEST(SystemNotificationPolicy, QuietHoursIncludeTheStartAndExcludeTheEnd) {
    struct Case {
        const char* start;
        const char* end;
        int hour;
        int minute;
        bool quiet;
    };
    for (const Case& c : {Case{"22:00", "08:00", 22, 0, true}, Case{"22:00", "08:00", 7, 59, true},
                          Case{"22:00", "08:00", 8, 0, false}, Case{"22:00", "08:00", 21, 59, false},
                          Case{"22:00", "08:00", 0, 0, true}, Case{"08:00", "22:00", 8, 0, true},
                          Case{"08:00", "22:00", 21, 59, true}, Case{"08:00", "22:00", 22, 0, false},
                          Case{"09:00", "09:00", 9, 0, false}, Case{"25:00", "08:00", 3, 0, false}}) {
        EXPECT_EQ(isWithinQuietHours(todayAt(c.hour, c.minute), c.start, c.end), c.quiet)
            << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute;
    }
    auto settings = plain();
    settings.quietHoursEnabled = true;
    EXPECT_FALSE(shouldForwardToSystem(NotifKindKey::storageWarning, settings, std::nullopt, todayAt(23, 0)));
    EXPECT_TRUE(shouldForwardToSystem(NotifKindKey::storageWarning, settings, std::nullopt, todayAt(12, 0)));
}

TEST(NotifKindKey, RawValuesAndTriage) {
    EXPECT_EQ(allNotifKinds().size(), 12u);
    for (NotifKindKey kind : allNotifKinds()) {
        EXPECT_EQ(notifKindFromRawValue(rawValue(kind)), kind);
        EXPECT_EQ(triageBucket(kind, true), TriageBucket::done);
    }
    EXPECT_FALSE(notifKindFromRawValue("NewEpisode"));
    EXPECT_EQ(triageBucket(NotifKindKey::failure, false), TriageBucket::needsAction);
    EXPECT_EQ(triageBucket(NotifKindKey::keywordHit, false), TriageBucket::newItems);
    EXPECT_EQ(triageBucketFromRawValue("new"), TriageBucket::newItems);
    EXPECT_FALSE(triageBucketFromRawValue("New"));
    EXPECT_EQ(localizationKey(TriageBucket::needsAction), "Needs action");
}
