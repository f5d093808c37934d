#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryUI/Navigation/MaintenanceLoop.hpp"
#include "QuillaryUI/Updates/QueueQuiescing.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

using Lines = std::vector<std::string>;

class FakeQueue : public QueueQuiescing {
public:
    QueueRunState state = QueueRunState::running;
    int pauses = 0;
    QueueRunState runState() const override { return state; }
    void pause() override { ++pauses; }
};

Show show(const std::string& slug, const std::string& title, std::int64_t days) {
    Show made;
    made.slug = slug;
    made.title = title;
    made.mediaRetentionOverrideDays = days;
    return made;
}

// A stub runner and advancer over fixed answers; what the window did with
// them is written down in order.
struct Harness {
    FakeQueue queue;
    Settings settings;
    std::optional<MaintenanceReport> report = MaintenanceReport{};
    CampaignAdvance advance;
    bool hasStore = true;
    std::vector<Show> shows;
    std::map<std::string, std::int64_t> overridesSeen;
    Lines effects;
    MaintenanceLoop loop{services()};

    MaintenanceLoop::Services services() {
        MaintenanceLoop::Services s;
        s.settings = [this] { return settings; };
        s.queue = [this]() -> QueueQuiescing* { return &queue; };
        s.loadShows = [this] { return shows; };
        s.runPass = [this](const Settings&, const std::map<std::string, std::int64_t>& overrides) {
            overridesSeen = overrides;
            return report;
        };
        s.advanceCampaigns = [this](const std::vector<Show>&) { return advance; };
        s.hasNotificationStore = [this] { return hasStore; };
        s.seedStorageWarning = [this](double used, std::int64_t cap) {
            effects.push_back("storage " + std::to_string(used).substr(0, 4) + "/" + std::to_string(cap));
        };
        s.seedMediaEvicted = [this](std::int64_t count, double freed) {
            effects.push_back("evicted " + std::to_string(count) + " " + std::to_string(freed).substr(0, 3));
        };
        s.seedBackfillComplete = [this](const std::string& slug, const std::string& title) {
            effects.push_back("campaign " + slug + " " + title);
        };
        s.showError = [this](const QVariantMap& banner) {
            effects.push_back("banner " + banner.value("title").toString().toStdString() + " " +
                              banner.value("action").toString().toStdString() + "," +
                              banner.value("action2").toString().toStdString());
        };
        return s;
    }

    void runPass() {
        bool done = false;
        loop.runMaintenance([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }
};

TEST(MaintenanceLoopTest, AReportTurnsIntoAPauseABannerAndNoticesInOrder) {
    Harness h;
    h.settings.diskGuardMinFreeGb = 5;
    h.settings.mediaStorageCapGb = 50;
    h.report = MaintenanceReport{.freeBytes = 2'999'999'999,
                                 .shouldPauseForDisk = true,
                                 .capEvictedCount = 3,
                                 .capFreedBytes = 1'500'000'000,
                                 .capNearFull = true,
                                 .capUsedBytes = 45'500'000'000};
    h.advance.finishedSlugs = {"old-show", "unfollowed"};
    h.shows = {show("old-show", "Old Show", 7)};
    LogStore::shared().clear();
    h.runPass();
    EXPECT_EQ(h.queue.pauses, 1);
    EXPECT_EQ(testing::loggedLines("Maintenance"), Lines{"Maintenance: low disk — pausing queue freeGb=2 minGb=5"});
    EXPECT_EQ(h.effects, (Lines{"campaign old-show Old Show", "campaign unfollowed unfollowed",
                                "banner Low disk space — queue paused manageStorage,openTrash", "storage 45.5/50",
                                "evicted 3 1.5"}));
}

TEST(MaintenanceLoopTest, OnlyARunningQueueIsPausedForDisk) {
    for (QueueRunState state : {QueueRunState::stopped, QueueRunState::pausing, QueueRunState::paused}) {
        Harness h;
        h.queue.state = state;
        h.report = MaintenanceReport{
            .freeBytes = 1, .shouldPauseForDisk = true, .capNearFull = true, .capUsedBytes = 1'000'000'000};
        LogStore::shared().clear();
        h.runPass();
        EXPECT_EQ(h.queue.pauses, 0);
        EXPECT_TRUE(testing::loggedLines("Maintenance").empty());
        EXPECT_EQ(h.effects, Lines{"storage 1.00/" + std::to_string(Settings{}.mediaStorageCapGb)});
    }
}

TEST(MaintenanceLoopTest, NoReportAppliesNothingButCampaignsStillMoveOn) {
    Harness h;
    h.report.reset();
    h.advance.finishedSlugs = {"s"};
    h.runPass();
    EXPECT_EQ(h.effects, Lines{"campaign s s"});
}

TEST(MaintenanceLoopTest, CampaignsWaitForTheNotificationStore) {
    Harness h;
    h.hasStore = false;
    h.advance = {{"s"}, true};
    std::optional<bool> enqueued;
    h.loop.advanceBackfillCampaigns([&](bool value) { enqueued = value; });
    EXPECT_EQ(enqueued, false);
    EXPECT_TRUE(h.effects.empty());
    h.hasStore = true;
    enqueued.reset();
    h.loop.advanceBackfillCampaigns([&](bool value) { enqueued = value; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return enqueued.has_value(); }, 20000));
    EXPECT_TRUE(*enqueued);
}

TEST(MaintenanceLoopTest, TheFirstOfTwoShowsWithOneSlugGivesTheOverride) {
    EXPECT_EQ(MaintenanceLoop::retentionOverrides({show("a", "A", 7), show("b", "B", 0), show("a", "A again", 30)}),
              (std::map<std::string, std::int64_t>{{"a", 7}, {"b", 0}}));
}

}  // namespace
}  // namespace quillary::ui
