#include "QuillaryCore/Automation/AutomationStatusReporter.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary {
namespace {

using Reason = AutomationSkipReason;

TEST(AutomationStatusReporterTest, WritesOneRowThatTheLastWriteHolds) {
    testsupport::TempDir folder;
    StateStore store(folder / "state.sqlite", true);
    const AutomationStatusReporter reporter(store);
    EXPECT_EQ(reporter.read(), AutomationStatus{});
    const testsupport::LogLines lines;

    reporter.write(AutomationStatus::make("2024-05-02T09:00:00Z", "2024-05-03T09:00:00Z", 0, 0, 0, Reason::onBattery));
    const AutomationStatus second = AutomationStatus::make("2024-05-03T09:00:05Z", "2024-05-04T09:00:00Z", 3, 2, 1, Reason::ok);
    reporter.write(second);

    EXPECT_EQ(reporter.read(), second);
    EXPECT_EQ(store.meta().metaValue("automation_status"), second.encoded());
    const auto written = lines.with("Automation", "Automation status written");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(testsupport::LogLines::value(written[0], "skip"), "onBattery");
    EXPECT_EQ(testsupport::LogLines::value(written[1], "done"), "2");
    EXPECT_EQ(testsupport::LogLines::value(written[1], "failed"), "1");
}

TEST(AutomationStatusReporterTest, UnreadableStoredTextReadsAsTheDefault) {
    testsupport::TempDir folder;
    StateStore store(folder / "state.sqlite", true);
    store.meta().setMeta("automation_status", R"({"lastSkipReason":"sleepy"})");
    EXPECT_EQ(AutomationStatusReporter(store).read(), AutomationStatus{});
}

TEST(AutomationStatusReporterTest, MadeWithoutAListTheReasonsFollowTheFirst) {
    EXPECT_EQ(AutomationStatus::make({}, {}, 0, 0, 0, Reason::lowPowerMode).lastSkipReasons,
              (std::vector<Reason>{Reason::lowPowerMode}));
    EXPECT_TRUE(AutomationStatus::make({}, {}, 0, 0, 0, Reason::ok).lastSkipReasons.empty());
    EXPECT_TRUE(AutomationStatus::make({}, {}, 0, 0, 0, Reason::onBattery, std::vector<Reason>{}).lastSkipReasons.empty());
}

}  // namespace
}  // namespace quillary
