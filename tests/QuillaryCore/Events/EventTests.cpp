#include "QuillaryCore/Events/Event.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "QuillaryCore/Events/EventType.hpp"

using namespace quillary;
using namespace std::chrono;

TEST(Event, PayloadJSONString) {
    EXPECT_EQ(Event("run.started").payloadJSONString(), "{}");
    EXPECT_EQ(Event("episode.failed", "s", "g", {{"title", "abc"}}).payloadJSONString(), R"({"title":"abc"})");
    const Event mixed("episode.progress", "s", "g", {{"phase", "downloading"}, {"fraction", 0.5}, {"n", nullptr}});
    EXPECT_EQ(nlohmann::json::parse(mixed.payloadJSONString()),
              nlohmann::json::parse(R"({"phase":"downloading","fraction":0.5,"n":null})"));
    EXPECT_EQ(mixed.payloadJSONString().find_first_of(" \n"), std::string::npos);
}

TEST(Event, UnencodablePayloadGivesAnEmptyObject) {
    EXPECT_EQ(Event("x", "s", "g", {{"n", std::numeric_limits<double>::quiet_NaN()}}).payloadJSONString(), "{}");
    EXPECT_EQ(Event("x", "s", "g", {{"t", std::string("\xff\xfe")}}).payloadJSONString(), "{}");
}

TEST(Event, ISOTextDropsTheFraction) {
    const auto second = sys_days(2024y / March / 5) + 7h + 8min + 9s;
    EXPECT_EQ(Event::iso(second), "2024-03-05T07:08:09+00:00");
    EXPECT_EQ(Event::iso(second + 999ms), "2024-03-05T07:08:09+00:00");
    EXPECT_EQ(Event::iso(sys_days(1999y / December / 31) + 23h + 59min + 59s + 999999us), "1999-12-31T23:59:59+00:00");
    EXPECT_EQ(Event::iso(sys_days(1969y / December / 31) + 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59+00:00");
}

TEST(Event, DateReadsTheTimeTextsOrFallsBackToNow) {
    const auto second = sys_days(2024y / March / 5) + 7h + 8min + 9s;
    EXPECT_EQ(Event::date("2024-03-05T07:08:09+00:00"), second);
    EXPECT_EQ(Event::date("2024-03-05T07:08:09Z"), second);
    EXPECT_EQ(Event::date("2024-03-05T07:08:09.123Z"), second + 123ms);
    EXPECT_EQ(Event::date("2024-03-05T07:08:09"), second);
    for (const char* unreadable : {"yesterday", ""}) {
        const auto before = system_clock::now();
        const auto read = Event::date(unreadable);
        EXPECT_GE(read, before);
        EXPECT_LE(read, system_clock::now());
    }
}

TEST(Event, StampedEventsCarryTheCurrentSecond) {
    const auto before = floor<seconds>(system_clock::now());
    const Event event(EventType::runStarted);
    const auto after = system_clock::now();
    EXPECT_EQ(event.type, "run.started");
    EXPECT_EQ(event.showSlug, std::nullopt);
    EXPECT_EQ(event.guid, std::nullopt);
    EXPECT_GE(Event::date(event.ts), before);
    EXPECT_LE(Event::date(event.ts), after);
    EXPECT_EQ(event, Event("run.started", event.ts, std::nullopt, std::nullopt, {}));
    EXPECT_NE(event, Event("run.started", event.ts, "show", std::nullopt, {}));
}
