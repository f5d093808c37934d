// The bus first: Qt's `emit` keyword would swallow its method of that name.
#include "QuillaryCore/Events/EventBus.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryUI/Navigation/ShellEventObservers.hpp"
#include "QuillaryUI/Support/EventBusAccess.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

using Lines = std::vector<std::string>;
using Done = ShellEventObservers::Done;

// The window's objects as recorded steps; the reload and the scan wait for
// the test to finish them, so the one-at-a-time rule can be watched.
struct Harness {
    std::unique_ptr<EventBus> bus = EventBusAccess::makeBus();
    Lines steps;
    bool storeExists = true;
    std::int64_t completed = 0;
    bool enqueues = false;
    Settings settings;
    std::vector<Done> pendingReloads;
    std::vector<Done> pendingScans;
    ShellEventObservers observers{services(), *bus};

    ShellEventObservers::Services services() {
        ShellEventObservers::Services s;
        s.notificationStoreExists = [this] { return storeExists; };
        s.completedInRun = [this] { return completed; };
        s.seedRunFinished = [this](std::int64_t count) { steps.push_back("runFinished " + std::to_string(count)); };
        s.reloadLibrary = [this](Done done) {
            steps.push_back("reload");
            pendingReloads.push_back(std::move(done));
        };
        s.refreshLibraryNewCount = [this](Done done) {
            steps.push_back("recount");
            done();
        };
        s.advanceBackfillCampaigns = [this](std::function<void(bool)> done) {
            steps.push_back("backfill");
            if (enqueues) completed += 2;
            done(enqueues);
        };
        s.startQueue = [this] { steps.push_back("startQueue"); };
        s.settings = [this] { return settings; };
        s.seedDailySummary = [this](std::int64_t count) { steps.push_back("dailySummary " + std::to_string(count)); };
        s.refreshMenuBarStatus = [this] { steps.push_back("menuBar"); };
        s.scanNewTranscript = [this](const std::string& guid, Done done) {
            steps.push_back("scan " + guid);
            pendingScans.push_back(std::move(done));
        };
        s.reloadCurrentEpisodes = [this] { steps.push_back("episodes"); };
        return s;
    }

    void publish(std::string_view type, std::optional<std::string> guid = std::nullopt) {
        EventBusAccess::publish(*bus, Event(type, std::nullopt, std::move(guid)));
        QCoreApplication::processEvents();
    }
    void finishReload() {
        Done done = std::move(pendingReloads.front());
        pendingReloads.erase(pendingReloads.begin());
        done();
    }
};

TEST(ShellEventObserversTest, ARunThatCompletedNothingStillReloadsRecountsAndMovesTheBackCatalogueOn) {
    Harness h;
    h.publish("run.finished");
    h.finishReload();
    EXPECT_EQ(h.steps, (Lines{"runFinished 0", "reload", "recount", "backfill", "menuBar"}));
}

TEST(ShellEventObserversTest, ANewBatchRestartsTheQueueAndTheSummaryCountsAfterIt) {
    Harness h;
    h.settings.dailySummary = true;
    h.completed = 3;
    h.enqueues = true;
    LogStore::shared().clear();
    h.publish("run.finished");
    h.finishReload();
    EXPECT_EQ(h.steps, (Lines{"runFinished 3", "reload", "recount", "backfill", "startQueue", "dailySummary 5", "menuBar"}));
    EXPECT_EQ(testing::loggedLines("Backfill"), Lines{"Backfill: restarting queue for next batch"});
}

TEST(ShellEventObserversTest, RunsAreTakenOneAtATime) {
    Harness h;
    h.publish("run.finished");
    h.publish("run.finished");
    EXPECT_EQ(h.steps, (Lines{"runFinished 0", "reload"}));
    h.finishReload();
    EXPECT_EQ(h.steps, (Lines{"runFinished 0", "reload", "recount", "backfill", "menuBar", "runFinished 0", "reload"}));
}

TEST(ShellEventObserversTest, TheRunObserverEndsOnceTheNotificationStoreIsGone) {
    Harness h;
    h.storeExists = false;
    h.publish("run.finished");
    EXPECT_TRUE(h.observers.runFinishedEnded());
    h.storeExists = true;
    h.publish("run.finished");
    EXPECT_TRUE(h.steps.empty());
}

TEST(ShellEventObserversTest, NewTranscriptsAreScannedOneAtATimeAndRefreshTheLibrary) {
    Harness h;
    LogStore::shared().clear();
    h.publish("episode.transcribed");
    EXPECT_TRUE(h.steps.empty());
    h.publish("episode.transcribed", "g1");
    h.publish("episode.transcribed", "g2");
    EXPECT_EQ(h.steps, (Lines{"scan g1", "episodes", "episodes"}));
    h.pendingScans.front()();
    EXPECT_EQ(h.steps.back(), "scan g2");
    EXPECT_EQ(testing::loggedLines("Library"),
              (Lines{"AppShell: refreshing Library episode list for new transcript guid=g1",
                     "AppShell: refreshing Library episode list for new transcript guid=g2"}));
}

TEST(ShellEventObserversTest, WithoutTheNotificationStoreATranscriptIsNotScannedButTheObserverListensOn) {
    Harness h;
    h.storeExists = false;
    h.publish("episode.transcribed", "g1");
    h.storeExists = true;
    h.publish("episode.transcribed", "g2");
    EXPECT_EQ(h.steps, (Lines{"episodes", "scan g2", "episodes"}));
}

}  // namespace
}  // namespace quillary::ui
