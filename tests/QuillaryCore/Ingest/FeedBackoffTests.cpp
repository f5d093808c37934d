#include "QuillaryCore/Ingest/FeedBackoff.hpp"

#include <string>

#include <gtest/gtest.h>

using namespace std::chrono;
using quillary::FeedBackoff;

namespace {

// 2024-03-05T07:08:09Z
const system_clock::time_point referenceSecond = sys_days(2024y / March / 5) + 7h + 8min + 9s;

}  // namespace

TEST(FeedBackoffParseISO8601, ReadsEachAcceptedForm) {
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
        auto parsed = FeedBackoff::parseISO8601(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(FeedBackoffParseISO8601, RejectsEverythingElse) {
    for (const char* text : {"yesterday", "", "2024-03-05T07:08:09Zjunk", "2024-03-05T07:08:09 ", " 2024-03-05T07:08:09",
                             "2024-03-05", "2024-03-05 07:08:09", "2024-03-05T07:08:09.", "2024-03-05T07:08:09+0000x",
                             "2024-02-30T07:08:09Z", "2023-02-29T00:00:00Z", "2024-03-05T24:00:00Z",
                             "2024-03-05T07:60:09Z", "2024-13-05T07:08:09Z", "2024-3-5T7:8:9Z",
                             "2024-03-05T07:08:09.1234567890Z", "2024-03-05T07:08:09+25:00",
                             "2999-01-01T00:00:00Z", "1500-01-01T00:00:00"}) {
        EXPECT_FALSE(FeedBackoff::parseISO8601(text)) << text;
    }
}
