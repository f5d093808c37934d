#include "QuillaryCore/Automation/BackfillCampaign.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Automation/BackfillCampaignStore.hpp"
#include "QuillaryCore/Automation/BackfillPlanner.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/LogLines.hpp"

using namespace quillary;

namespace {

const BackfillCampaign kCampaign{true, false, 3, "last_n", 20, "2024-01-01", 12, 4, "2025-01-31T08:00:00+00:00"};

TEST(BackfillCampaign, EncodesCompactInFieldOrder) {
    EXPECT_EQ(kCampaign.encoded(),
              R"({"active":true,"paused":false,"batchSize":3,"scope":"last_n","scopeN":20,)"
              R"("scopeSince":"2024-01-01","total":12,"done":4,"startedAt":"2025-01-31T08:00:00+00:00"})");
    EXPECT_EQ(BackfillCampaign::decode(*kCampaign.encoded()), kCampaign);
    EXPECT_EQ(BackfillCampaign::metaKey("my-show"), "backfill_campaign:my-show");
}

TEST(BackfillCampaign, TextThatCannotBeEncodedGivesNothing) {
    BackfillCampaign campaign = kCampaign;
    campaign.scopeSince = "\xff\xfe";
    EXPECT_EQ(campaign.encoded(), std::nullopt);
}

TEST(BackfillCampaign, DecodingNeedsAllNineKeysWithTheirTypes) {
    const std::string rest = R"("scope":"all","scopeN":0,"scopeSince":"","total":1,"done":0,"startedAt":"t")";
    struct Case {
        std::string text;
        bool readable;
    };
    const std::vector<Case> cases = {
        {R"({"active":true,"paused":false,"batchSize":3,)" + rest + "}", true},
        // Any key order; extra keys are passed over.
        {R"({"batchSize":3,"paused":false,"extra":1,)" + rest + R"(,"active":true})", true},
        {R"({"active":true,"batchSize":3,)" + rest + "}", false},                 // no "paused"
        {R"({"active":"true","paused":false,"batchSize":3,)" + rest + "}", false},  // text for a Boolean
        {R"({"active":true,"paused":false,"batchSize":3.5,)" + rest + "}", false},  // fraction
        {R"({"active":true,"paused":false,"batchSize":"3",)" + rest + "}", false},
        {R"({"active":true,"paused":false,"batchSize":18446744073709551615,)" + rest + "}", false},
        {R"({"active":true,"paused":false,"batchSize":null,)" + rest + "}", false},
        {"", false},
        {"[]", false},
        {"{", false},
        {"\xff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(BackfillCampaign::decode(c.text).has_value(), c.readable) << c.text;
}

TEST(BackfillPlanner, TopsInFlightUpToTheBatch) {
    struct Case {
        std::int64_t batch, inFlight, deferred, expected;
    };
    const std::vector<Case> cases = {
        {3, 1, 10, 2}, {3, 3, 10, 0}, {3, 5, 10, 0}, {5, 0, 2, 2}, {0, 0, 4, 0},
        {-2, 0, 4, 0}, {3, 0, 0, 0},  {INT64_MIN, 1, 4, 0}, {INT64_MAX, 0, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackfillPlanner::toEnqueue(c.batch, c.inFlight, c.deferred), c.expected)
            << c.batch << " " << c.inFlight << " " << c.deferred;
    }
}

class BackfillCampaignStoreTest : public statetest::StateStoreTest {
protected:
    BackfillCampaignStore campaigns{store};
};

TEST_F(BackfillCampaignStoreTest, WritesReadsAndClears) {
    EXPECT_EQ(campaigns.read("show-a"), std::nullopt);
    testsupport::LogLines lines;
    campaigns.write("show-a", kCampaign);
    EXPECT_EQ(campaigns.read("show-a"), kCampaign);
    EXPECT_EQ(store.meta().metaValue("backfill_campaign:show-a"), kCampaign.encoded());
    const auto written = lines.with("Backfill", "Backfill campaign written");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].level, LogLevel::debug);
    EXPECT_EQ(written[0].context, (LogContext{{"slug", "show-a"}, {"done", "4"}, {"total", "12"}}));

    campaigns.remove("show-a");
    EXPECT_EQ(store.meta().metaValue("backfill_campaign:show-a"), "");
    EXPECT_EQ(campaigns.read("show-a"), std::nullopt);
}

TEST_F(BackfillCampaignStoreTest, UnreadableTextIsNoCampaignAndAnUnencodableRecordIsNotWritten) {
    store.meta().setMeta("backfill_campaign:show-a", R"({"active":true})");
    EXPECT_EQ(campaigns.read("show-a"), std::nullopt);
    BackfillCampaign broken = kCampaign;
    broken.scope = "\xff";
    campaigns.write("show-a", broken);
    EXPECT_EQ(store.meta().metaValue("backfill_campaign:show-a"), R"({"active":true})");
}

}  // namespace
