#include "QuillaryCore/Models/AutomationStatus.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

TEST(AutomationStatusTest, DecodeCases) {
    EXPECT_EQ(AutomationStatus::decode("{}"), AutomationStatus{});
    EXPECT_EQ(AutomationStatus::decode(R"({"lastSkipReason":"onBattery"})")->lastSkipReasons,
              (std::vector<AutomationSkipReason>{AutomationSkipReason::onBattery}));
    EXPECT_TRUE(AutomationStatus::decode(R"({"lastSkipReason":"lowPowerMode","lastSkipReasons":[]})")->lastSkipReasons.empty());
    for (const char* bad : {R"({"lastSkipReason":"sleepy"})", R"({"done":"3"})", "not json", "[1]",
                            R"({"lastSkipReasons":["ok","nope"]})"}) {
        EXPECT_EQ(AutomationStatus::decode(bad), std::nullopt) << bad;
    }
    const auto nulls = AutomationStatus::decode(R"({"lastRunAt":null,"done":null,"other":1})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, AutomationStatus{});
}

TEST(AutomationStatusTest, EncodeRoundTrips) {
    AutomationStatus bare;
    EXPECT_EQ(bare.encoded().find("lastRunAt"), std::string::npos);
    EXPECT_EQ(AutomationStatus::decode(bare.encoded()), bare);
    AutomationStatus full{"2025-01-31T09:00:00Z", "2025-02-01T02:00:00Z", 5, 4, 1, AutomationSkipReason::onBattery,
                          {AutomationSkipReason::onBattery, AutomationSkipReason::lowPowerMode}};
    EXPECT_EQ(AutomationStatus::decode(full.encoded()), full);
}

}  // namespace
}  // namespace quillary
