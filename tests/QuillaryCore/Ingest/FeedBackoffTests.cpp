#include "QuillaryCore/Ingest/FeedBackoff.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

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

namespace {

class FeedBackoffStateTest : public statetest::StateStoreTest {
protected:
    std::optional<std::string> key(const char* prefix) {
        return store.meta().metaValue(prefix + std::string("show-a"));
    }

    std::optional<system_clock::time_point> until() {
        return FeedBackoff::parseISO8601(key(FeedBackoff::backoffUntilPrefix).value_or(""));
    }
};

}  // namespace

TEST_F(FeedBackoffStateTest, AFeedThatNeverFailedIsNotBackedOff) {
    EXPECT_FALSE(FeedBackoff::inBackoff("show-a", store, referenceSecond));
    EXPECT_FALSE(key(FeedBackoff::failCountPrefix));
}

TEST_F(FeedBackoffStateTest, FailuresInARowBackOffFromTheThirdForLongerEachTime) {
    struct Step {
        std::int64_t count;
        std::optional<seconds> backoff;  // from this failure's time; none: nothing written
    };
    const Step steps[] = {{1, std::nullopt}, {2, std::nullopt}, {3, days(1)},
                          {4, days(3)},      {5, days(7)},      {6, days(7)}};
    auto now = referenceSecond;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.count);
        EXPECT_EQ(FeedBackoff::onFailure("show-a", store, now), step.count);
        EXPECT_EQ(key(FeedBackoff::failCountPrefix), std::to_string(step.count));
        EXPECT_EQ(key(FeedBackoff::healthPrefix), "fail");
        if (step.backoff) {
            EXPECT_EQ(until(), now + *step.backoff);
            EXPECT_TRUE(FeedBackoff::inBackoff("show-a", store, now));
        } else {
            EXPECT_FALSE(key(FeedBackoff::backoffUntilPrefix));
        }
        now += days(10);  // each back-off has run out before the next failure
    }
}

TEST_F(FeedBackoffStateTest, PermanentFailureCountsAsAtLeastTheThird) {
    EXPECT_EQ(FeedBackoff::onPermanentFailure("show-a", store, referenceSecond), 3);
    EXPECT_EQ(until(), referenceSecond + days(1));

    store.meta().setMeta(std::string(FeedBackoff::failCountPrefix) + "show-a", "4");
    EXPECT_EQ(FeedBackoff::onPermanentFailure("show-a", store, referenceSecond), 5);
    EXPECT_EQ(until(), referenceSecond + days(7));

    // The largest count stays the largest instead of overflowing.
    const std::string largest = std::to_string(std::numeric_limits<std::int64_t>::max());
    for (auto record : {FeedBackoff::onFailure, FeedBackoff::onPermanentFailure}) {
        store.meta().setMeta(std::string(FeedBackoff::failCountPrefix) + "show-a", largest);
        EXPECT_EQ(record("show-a", store, referenceSecond), std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(key(FeedBackoff::failCountPrefix), largest);
        EXPECT_EQ(until(), referenceSecond + days(7));
    }
}

TEST_F(FeedBackoffStateTest, AStoredCountThatIsNoNumberCountsAsZero) {
    for (const char* stored : {"abc", "", "1.5", "99999999999999999999"}) {
        store.meta().setMeta(std::string(FeedBackoff::failCountPrefix) + "show-a", stored);
        EXPECT_EQ(FeedBackoff::onFailure("show-a", store, referenceSecond), 1) << stored;
    }
    store.meta().setMeta(std::string(FeedBackoff::failCountPrefix) + "show-a", "+2");
    EXPECT_EQ(FeedBackoff::onFailure("show-a", store, referenceSecond), 3);
}

TEST_F(FeedBackoffStateTest, BackedOffStrictlyBeforeTheStoredEnd) {
    FeedBackoff::onPermanentFailure("show-a", store, referenceSecond);
    const auto end = referenceSecond + days(1);
    EXPECT_TRUE(FeedBackoff::inBackoff("show-a", store, end - 1us));
    EXPECT_FALSE(FeedBackoff::inBackoff("show-a", store, end));
    for (const char* unreadable : {"", "soon"}) {
        store.meta().setMeta(std::string(FeedBackoff::backoffUntilPrefix) + "show-a", unreadable);
        EXPECT_FALSE(FeedBackoff::inBackoff("show-a", store, referenceSecond)) << unreadable;
    }
}

TEST_F(FeedBackoffStateTest, SuccessClearsEveryKey) {
    for (int i = 0; i < 3; ++i) FeedBackoff::onFailure("show-a", store, referenceSecond);
    store.meta().setMeta(std::string(FeedBackoff::failMessagePrefix) + "show-a", "timed out");
    FeedBackoff::onSuccess("show-a", store);
    EXPECT_EQ(key(FeedBackoff::failCountPrefix), "0");
    EXPECT_EQ(key(FeedBackoff::backoffUntilPrefix), "");
    EXPECT_EQ(key(FeedBackoff::healthPrefix), "ok");
    EXPECT_EQ(key(FeedBackoff::failCategoryPrefix), "");
    EXPECT_EQ(key(FeedBackoff::failMessagePrefix), "");
    EXPECT_EQ(key(FeedBackoff::failAtPrefix), "");
    EXPECT_FALSE(FeedBackoff::inBackoff("show-a", store, referenceSecond));
}

TEST(FeedBackoffStoredTime, WritesUTCWithMicroseconds) {
    const auto noon = sys_days(2026y / March / 1) + 12h;
    EXPECT_EQ(FeedBackoff::isoISO8601(noon + 250ms), "2026-03-01T12:00:00.250000+00:00");
    EXPECT_EQ(FeedBackoff::isoISO8601(noon + 1us), "2026-03-01T12:00:00.000001+00:00");
    // A fraction that rounds up carries into the next second.
    EXPECT_EQ(FeedBackoff::isoISO8601(noon - 1ns), "2026-03-01T12:00:00.000000+00:00");
    EXPECT_EQ(FeedBackoff::parseISO8601(FeedBackoff::isoISO8601(noon + 250ms)), noon + 250ms);
}
