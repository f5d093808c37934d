#include "QuillaryCore/Automation/NextStepSuggestion.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "QuillaryCore/Automation/NextStepBarDismissalStore.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary {
namespace {

using NextStepSuggestion::BarState;

TEST(NextStepSuggestion, TheFingerprintIsTheCountABarAndTheNewestTime) {
    EXPECT_EQ(NextStepSuggestion::fingerprint(12, "2025-03-01T08:05:09Z"), "12|2025-03-01T08:05:09Z");
    EXPECT_EQ(NextStepSuggestion::fingerprint(3, std::nullopt), "3|");
}

TEST(NextStepSuggestion, TheBarShowsOnlyForAnUndismissedBacklogWhileTheQueueIsIdle) {
    const std::optional<std::string> newest = "2025-03-01T08:05:09Z";
    struct Case {
        const char* name;
        std::int64_t pending;
        std::optional<std::string> newestAt;
        std::optional<std::string> dismissed;
        bool running;
        std::optional<std::int64_t> eta;
        BarState expected;
    };
    const std::vector<Case> cases = {
        {"waiting, idle, nothing dismissed", 5, newest, std::nullopt, false, 7, BarState::visible(5, 7)},
        {"queue running", 5, newest, std::nullopt, true, 7, BarState::hidden()},
        {"queue running, other backlog dismissed", 5, newest, "1|", true, 7, BarState::hidden()},
        {"nothing pending", 0, newest, std::nullopt, false, 7, BarState::hidden()},
        {"a negative count", -1, std::nullopt, std::nullopt, false, std::nullopt, BarState::hidden()},
        {"this backlog dismissed", 5, newest, "5|2025-03-01T08:05:09Z", false, 7, BarState::hidden()},
        {"one more since the dismissal", 6, newest, "5|2025-03-01T08:05:09Z", false, 7, BarState::visible(6, 7)},
        {"a newer time since", 5, "2025-03-02T00:00:00Z", "5|2025-03-01T08:05:09Z", false, 7,
         BarState::visible(5, 7)},
        {"dismissed without a time, still none", 3, std::nullopt, "3|", false, std::nullopt, BarState::hidden()},
        {"dismissed without a time, one now", 3, newest, "3|", false, std::nullopt,
         BarState::visible(3, std::nullopt)},
        {"fingerprints compare exactly", 5, "2025-03-01t08:05:09z", "5|2025-03-01T08:05:09Z", false, 1,
         BarState::visible(5, 1)},
        {"no estimate yet", 2, newest, std::nullopt, false, std::nullopt, BarState::visible(2, std::nullopt)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextStepSuggestion::compute(c.pending, c.newestAt, c.dismissed, c.running, c.eta), c.expected)
            << c.name;
    }
}

TEST(NextStepSuggestion, TheEstimateIsWholeMinutesAtLeastOne) {
    struct Case {
        std::optional<double> average;
        std::int64_t pending;
        std::optional<std::int64_t> minutes;
    };
    const std::vector<Case> cases = {
        {42, 10, 7},
        {45, 10, 8},  // 7.5 rounds away from zero
        {20, 1, 1},   // 0.33 is raised to 1
        {0, 10, std::nullopt},
        {-5, 10, std::nullopt},
        {std::nan(""), 10, std::nullopt},
        {std::numeric_limits<double>::infinity(), 10, std::nullopt},
        {std::nullopt, 10, std::nullopt},
        {30, 0, std::nullopt},
        {90, 3, 5},  // 4.5 rounds up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextStepSuggestion::estimatedTotalMinutes(c.average, c.pending), c.minutes)
            << c.average.value_or(-1) << " × " << c.pending;
    }
}

TEST(NextStepBarDismissalStore, KeepsTheLastDismissedFingerprint) {
    testsupport::TempDir dir;
    auto defaults = std::make_shared<platform::userdefaults::UserDefaults>(dir / "defaults.json");
    NextStepBarDismissalStore store(defaults);
    EXPECT_EQ(store.dismissedFingerprint(), std::nullopt);
    store.dismiss("5|2025-03-01T08:05:09Z");
    store.dismiss("3|");
    EXPECT_EQ(NextStepBarDismissalStore(defaults).dismissedFingerprint(), "3|");
    EXPECT_EQ(defaults->stringValue("nextStepBar.dismissedFingerprint"), "3|");
}

}  // namespace
}  // namespace quillary
