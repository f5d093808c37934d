#include "QuillaryCore/Ingest/FeedBackoff.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace std::chrono;
using quillary::FeedBackoff;
using quillary::TimeText;

namespace {

// 2024-03-05T07:08:09Z
const system_clock::time_point referenceSecond = sys_days(2024y / March / 5) + 7h + 8min + 9s;

}  // namespace

namespace {

class FeedBackoffStateTest : public statetest::StateStoreTest {
protected:
    std::optional<std::string> key(const char* prefix) {
        return store.meta().metaValue(prefix + std::string("show-a"));
    }

    std::optional<system_clock::time_point> until() {
        return TimeText::parse(key(FeedBackoff::backoffUntilPrefix).value_or(""));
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
