#include "QuillaryCore/Text/TimeText.hpp"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "tests/TestSupport/ScopedTimeZone.hpp"

using namespace std::chrono;
using quillary::TimeText;

namespace {

// 2024-03-05T07:08:09Z
const system_clock::time_point referenceSecond = sys_days(2024y / March / 5) + 7h + 8min + 9s;

}  // namespace

TEST(TimeTextWriters, AreUTCWhateverTheLocalZone) {
    const testsupport::ScopedTimeZone zone("Asia/Tokyo");
    // 2024-03-05T07:08:09.123456Z
    const std::chrono::system_clock::time_point time =
        std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours(7) + std::chrono::minutes(8) +
        std::chrono::seconds(9) + std::chrono::microseconds(123456);
    EXPECT_EQ(TimeText::utcSeconds(time), "2024-03-05T07:08:09Z");
    EXPECT_EQ(TimeText::utcMilliseconds(time), "2024-03-05T07:08:09.123Z");
    EXPECT_EQ(TimeText::utcSecondsWithOffset(time), "2024-03-05T07:08:09+00:00");
}

TEST(TimeTextWriters, LocalDayIsTheDayInTheMachinesZone) {
    const testsupport::ScopedTimeZone zone("Asia/Tokyo");
    EXPECT_EQ(TimeText::localDay(sys_days(2024y / April / 30) + 20h), "2024-05-01");
    EXPECT_EQ(TimeText::localDay(sys_days(2024y / April / 30) + 14h), "2024-04-30");
    EXPECT_EQ(TimeText::localDay(sys_days(2024y / December / 31) + 1h, 1), "2025-01-01");
    EXPECT_EQ(TimeText::localDay(sys_days(2024y / February / 28) + 1h, 1), "2024-02-29");
}

TEST(TimeTextWriters, MicrosecondsFormRoundsAndReadsBack) {
    const auto noon = sys_days(2026y / March / 1) + 12h;
    EXPECT_EQ(TimeText::utcMicroseconds(noon + 250ms), "2026-03-01T12:00:00.250000+00:00");
    EXPECT_EQ(TimeText::utcMicroseconds(noon + 1us), "2026-03-01T12:00:00.000001+00:00");
    // A fraction that rounds up carries into the next second.
    EXPECT_EQ(TimeText::utcMicroseconds(noon - 1ns), "2026-03-01T12:00:00.000000+00:00");
    EXPECT_EQ(TimeText::parse(TimeText::utcMicroseconds(noon + 250ms)), noon + 250ms);
}

TEST(TimeTextWriters, DayIsTheUTCDay) {
    const auto lateEvening = sys_days{year{2024} / 3 / 5} + hours{23} + minutes{59} + seconds{59};
    EXPECT_EQ(TimeText::utcDay(lateEvening), "2024-03-05");
    EXPECT_EQ(TimeText::utcDay(sys_days{year{1999} / 12 / 31}), "1999-12-31");
}

TEST(TimeTextParse, ReadsEachAcceptedForm) {
    struct Case {
        std::string text;
        system_clock::time_point expected;
    };
    const Case cases[] = {
        {"2024-03-05T07:08:09+00:00", referenceSecond},
        {"2024-03-05T07:08:09Z", referenceSecond},
        {"2024-03-05T07:08:09.123Z", referenceSecond + 123ms},
        {"2024-03-05T07:08:09", referenceSecond},
        {"2024-03-05T07:08:09.123456", referenceSecond + 123456us},
        {"2024-03-05T09:08:09+02:00", referenceSecond},
        {"2024-03-05T02:38:09.5-04:30", referenceSecond + 500ms},
        {"2024-02-29T00:00:00Z", sys_days(2024y / February / 29)},
    };
    for (const auto& c : cases) {
        auto parsed = TimeText::parse(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(TimeTextParse, RejectsEverythingElse) {
    for (const char* text : {"yesterday", "", "2024-03-05T07:08:09Zjunk", "2024-03-05T07:08:09 ", " 2024-03-05T07:08:09",
                             "2024-03-05", "2024-03-05 07:08:09", "2024-03-05T07:08:09.", "2024-03-05T07:08:09+0000x",
                             "2024-02-30T07:08:09Z", "2023-02-29T00:00:00Z", "2024-03-05T24:00:00Z",
                             "2024-03-05T07:60:09Z", "2024-13-05T07:08:09Z", "2024-3-5T7:8:9Z",
                             "2024-03-05T07:08:09.1234567890Z", "2024-03-05T07:08:09+25:00",
                             "2999-01-01T00:00:00Z", "1500-01-01T00:00:00"}) {
        EXPECT_FALSE(TimeText::parse(text)) << text;
    }
}

TEST(TimeTextParse, NarrowedFormsTakeOnlyTheirOwnShape) {
    struct Case {
        const char* text;
        TimeText::Accept accept;
        bool reads;
    };
    const Case cases[] = {
        {"2024-03-05T07:08:09.123Z", TimeText::Accept::zonedWithFraction, true},
        {"2024-03-05T07:08:09Z", TimeText::Accept::zonedWithFraction, false},
        {"2024-03-05T07:08:09.123", TimeText::Accept::zonedWithFraction, false},
        {"2024-03-05T07:08:09+02:00", TimeText::Accept::zonedWholeSeconds, true},
        {"2024-03-05T07:08:09.123Z", TimeText::Accept::zonedWholeSeconds, false},
        {"2024-03-05T07:08:09", TimeText::Accept::zonedWholeSeconds, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeText::parse(c.text, c.accept).has_value(), c.reads) << c.text;
    }
}
