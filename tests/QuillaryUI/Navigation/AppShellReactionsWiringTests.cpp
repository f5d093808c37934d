// The shell's reactions over a real data hub, a real library and the
// shared event bus, the way the application wires them: through an
// AppShell given the data hub and the queue.
#include "QuillaryCore/Events/EventBus.hpp"

#include <fstream>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Automation/BackfillCampaignStore.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Power/PowerSupplyMonitor.hpp"
#include "QuillaryCore/Shows/ProvenanceStore.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Navigation/AppShellNotificationHandlers.hpp"
#include "QuillaryUI/Navigation/AppShellReactionsWiring.hpp"
#include "QuillaryCore/Memory/MemoryPressureMonitoring.hpp"
#include "QuillaryUI/Navigation/AppShellRequestHandlers.hpp"
#include "QuillaryUI/Navigation/MaintenanceLoop.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/Support/EventBusAccess.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

using Lines = std::vector<std::string>;

WatchTerm watched(const std::string& id, const std::string& text) {
    WatchTerm term;
    term.id = id;
    term.term = text;
    term.enabled = true;
    return term;
}

// A power source that reports what the test says, at once.
class FakePowerSource : public PowerSourceMonitoring {
public:
    PowerState state = PowerState::mains;
    PowerState currentState() const override { return state; }
    void start(std::function<void(PowerState)>) override {}
    void stop() override {}
};

class FakeMemoryPressure : public MemoryPressureMonitoring {
public:
    MemoryPressureLevel currentLevel() const override { return MemoryPressureLevel::warning; }
    void start(std::function<void(MemoryPressureLevel)>) override {}
    void stop() override {}
};

class AppShellReactionsWiringTest : public testing::LiveDataTest {
protected:
    AppShellReactionsWiringTest() {
        settings.outputRoot = Paths::userDataDir().string();
        settings.keywordWatch = {watched("t1", "alpha")};
    }

    // A done episode whose transcript lies at its stored path.
    void transcribed(const std::string& guid, const std::string& text) {
        const std::filesystem::path file = Paths::userDataDir() / "news" / (guid + ".md");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "---\nguid: " << guid << "\n---\n" << text << "\n";
        Episode done = episode(guid, "news", "done");
        done.transcriptPath = file.string();
        addEpisodes({done});
        store().episodes().setStatus(guid, EpisodeStatus::done);
    }

    void load() {
        SettingsStore::save(settings, Paths::settingsURL());
        bool loaded = false;
        liveData.load([&] { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
    }

    // The reactions' steps of the window's start-up, in the start-up's order.
    void startUp(AppShellReactionsWiring& reactions) {
        bool done = false;
        reactions.runWatchlistScan(std::nullopt, [&] {
            reactions.runMaintenance([&] {
                reactions.startMaintenanceLoop();
                reactions.startLowDiskWarning();
                reactions.startObservers();
                done = true;
            });
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    Settings settings;
    platform::userdefaults::UserDefaults defaults{dir / "defaults.json"};
    LiveDataLoader liveData;
};

TEST_F(AppShellReactionsWiringTest, TheStartUpStepsRunTheScanAndTheObserversAndEachEventReachesItsObserver) {
    follow({show("news", "The News")});
    transcribed("e1", "the alpha signal");
    defaults.setString("quillary.libraryLastOpenedAt", "2020-01-01T00:00:00Z");
    AppShell shell(defaults);
    shell.setLiveData(liveData);
    load();
    startUp(shell.reactions());
    EXPECT_TRUE(shell.reactions().observersStarted());
    EXPECT_TRUE(MaintenanceLoop::loopStarted());
    ASSERT_EQ(liveData.watchlistModel().hits.size(), 1u);
    EXPECT_FALSE(liveData.watchlistModel().isScanning);

    // A new transcript is scanned by itself; a finished run recounts the badge.
    transcribed("e2", "more alpha here");
    EventBusAccess::publishShared(Event(EventType::episodeTranscribed, "news", std::string("e2")));
    ASSERT_TRUE(waitFor([&] { return liveData.watchlistModel().hits.size() == 2; }));
    EXPECT_EQ(liveData.watchlistModel().hits[0].episodeGuid, "e2");
    EventBusAccess::publishShared(Event(EventType::runFinished, std::nullopt, std::nullopt));
    EXPECT_TRUE(waitFor([&] { return shell.state().libraryNewCount == 2; }));

    // A reload keeps the scan's guard and the model it writes to.
    WatchlistViewModel* model = &liveData.watchlistModel();
    model->isScanning = true;
    bool reloaded = false;
    liveData.reload([&] { reloaded = true; });
    ASSERT_TRUE(waitFor([&] { return reloaded; }));
    EXPECT_EQ(&liveData.watchlistModel(), model);
    EXPECT_TRUE(model->isScanning);
    model->isScanning = false;
}

TEST_F(AppShellReactionsWiringTest, TheRoutesAndTheFindRequestReadTheDataHub) {
    follow({show("news", "The News")});
    transcribed("e1", "alpha signal");
    WatchTerm signal = watched("t2", "signal");
    signal.enabled = false;
    settings.keywordWatch.push_back(signal);
    AppShell shell(defaults);
    shell.setLiveData(liveData);
    load();
    startUp(shell.reactions());
    // The watchlist screen's terms, not the settings', go into a requested scan.
    signal.enabled = true;
    liveData.watchlistModel().terms = {watched("t1", "alpha"), signal};
    LogStore::shared().clear();
    AppNotificationCenter::shared().post(runWatchlistScanNotification, {});
    ASSERT_TRUE(waitFor([] {
        const Lines lines = testing::loggedLines("Watchlist");
        return std::find(lines.begin(), lines.end(), "Watchlist: backfill/scan complete newHits=1") != lines.end();
    }));

    Episode selected = episode("e1", "news", "done");
    liveData.libraryVM()->setSelectedEpisode(selected);
    AppNotificationCenter::shared().post(findNotification, {});
    EXPECT_EQ(shell.requests().findTarget(), "e1");
}

TEST_F(AppShellReactionsWiringTest, AReconnectStartsFromTheStoredProvenance) {
    ProvenanceStore(store()).capture("lost-show", SourcePlatform::youtube, "https://www.youtube.com/@lost");
    AppShell shell(defaults);
    AppNotificationCenter::shared().post(reconnectShowNotification, {{"slug", "lost-show"}});
    ASSERT_TRUE(waitFor([&] { return shell.state().reconnectTarget.has_value(); }));
    EXPECT_EQ(shell.state().reconnectTarget->platform, SourcePlatform::youtube);
    EXPECT_EQ(shell.state().reconnectTarget->prefill, "https://www.youtube.com/@lost");
    EXPECT_EQ(shell.state().selectedItem, SidebarItem::add);
}

// A Send to Notion push sends its guids one after the other; until the
// notification centre's store comes, each outcome is a banner of its own.
TEST_F(AppShellReactionsWiringTest, SendingTwoEpisodesToNotionShowsTwoBannersInOrder) {
    transcribed("e1", "alpha signal");
    store().deliveries().recordDelivery("notion", "e1", "db-1", "ok", "page-1", std::nullopt);
    AppShell shell(defaults);
    shell.setLiveData(liveData);
    load();
    AppNotificationCenter::shared().post(sendToIntegrationNotification,
                                         {{"guids", QStringList{"e1", "missing"}}, {"to", "notion"}});
    ASSERT_TRUE(waitFor([&] { return banners().size() == 2; }));
    EXPECT_EQ(banners()[0].value("title").toString(), "Sent to Notion");
    EXPECT_EQ(banners()[0].value("detail").toString(), "Already delivered (skipped)");
    EXPECT_EQ(banners()[0].value("style").toString(), "success");
    EXPECT_EQ(banners()[1].value("title").toString(), "Couldn't send to Notion");
    EXPECT_EQ(banners()[1].value("detail").toString(), "Episode not found");
    EXPECT_FALSE(banners()[1].contains("style"));
    EXPECT_EQ(store().deliveries().deliveries("e1").size(), 1u);
    EXPECT_EQ(store().deliveries().deliveries("missing").size(), 1u);
    EXPECT_TRUE(logged("Integrations", "Integrations: could not open state store for Send to Notion").empty());
}

TEST_F(AppShellReactionsWiringTest, WithoutALibraryDatabaseNothingIsSentAndOneLineIsLogged) {
    std::filesystem::create_directories(Paths::stateDatabaseURL());  // a folder where the file should be
    AppShell shell(defaults);
    AppNotificationCenter::shared().post(sendToIntegrationNotification, {{"guids", QStringList{"e1", "e2"}}});
    ASSERT_TRUE(waitFor(
        [&] { return logged("Integrations", "Integrations: could not open state store for Send to Notion").size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(banners().empty());
    EXPECT_TRUE(logged("integrations", "Integration push starting").empty());
}

// On battery the app mode follows the settings' battery behaviour once the
// queue has come; without a queue there is no coordinator.
TEST_F(AppShellReactionsWiringTest, OnBatteryTheModeStepsDownAsTheSettingsSay) {
    settings.keywordWatch = {};
    settings.batteryPolicy = "normal";
    settings.batteryModeBehavior = "to_background";
    auto power = std::make_shared<FakePowerSource>();
    power->state = PowerState::battery;
    AppShell shell(defaults);
    shell.appMode().setMode(AppMode::power);
    AppShellReactionsWiring wiring(
        AppShellReactionsWiring::Shell{shell.state(), defaults, shell.appMode(), shell.routes(), shell.flows(),
                                       shell.requests(), shell.lowDiskWarning(), [] {}},
        [power] { return power; });
    wiring.setLiveData(liveData);
    load();
    wiring.startPowerCoordinator();
    EXPECT_FALSE(wiring.powerCoordinatorStarted());
    EXPECT_EQ(shell.appMode().mode(), AppMode::power);
    wiring.setQueueController(QueueController::makeNoOp());
    EXPECT_FALSE(wiring.powerCoordinatorStarted());
    wiring.startPowerCoordinator();
    wiring.startPowerCoordinator();
    EXPECT_EQ(shell.appMode().mode(), AppMode::background);
    EXPECT_EQ(logged("Power", "PowerCoordinator: queue action on power change").size(), 1u);
}

TEST_F(AppShellReactionsWiringTest, AMaintenancePassReportsAndMovesTheCampaignsOn) {
    follow({show("news", "The News"), show("quiet", "Quiet Show")});
    addEpisodes({episode("d1", "news", "deferred", "2024-01-01T00:00:00+00:00"),
                 episode("d2", "news", "deferred", "2024-02-01T00:00:00+00:00"),
                 episode("d3", "news", "deferred", "2024-03-01T00:00:00+00:00")});
    for (const char* guid : {"d1", "d2", "d3"}) store().episodes().setStatus(guid, EpisodeStatus::deferred);
    const BackfillCampaignStore campaigns(store());
    campaigns.write("news", BackfillCampaign{true, false, 2, "all", 0, "", 3, 0, "2024-06-01T00:00:00+00:00"});
    campaigns.write("quiet", BackfillCampaign{true, false, 2, "all", 0, "", 0, 0, "2024-06-01T00:00:00+00:00"});
    AppShell shell(defaults);
    shell.setLiveData(liveData);
    load();

    bool done = false;
    shell.reactions().runMaintenance([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(logged("Maintenance", "Maintenance pass complete").size(), 1u);
    EXPECT_EQ(store().episodes().episode("d1")->statusText, "pending");
    EXPECT_EQ(store().episodes().episode("d2")->statusText, "pending");
    EXPECT_EQ(store().episodes().episode("d3")->statusText, "deferred");
    EXPECT_TRUE(campaigns.read("news")->active);
    // The completed campaign's record is gone at once.
    EXPECT_EQ(store().meta().metaValue("backfill_campaign:quiet"), "");
}

// The memory-pressure coordinator comes with the queue, once, and its
// reaction only logs.
TEST_F(AppShellReactionsWiringTest, TheMemoryPressureCoordinatorStartsOnceWithTheQueue) {
    settings.keywordWatch = {};
    AppShell shell(defaults);
    AppShellReactionsWiring wiring(
        AppShellReactionsWiring::Shell{shell.state(), defaults, shell.appMode(), shell.routes(), shell.flows(),
                                       shell.requests(), shell.lowDiskWarning(), [] {}},
        {}, nullptr, [] { return std::make_shared<FakeMemoryPressure>(); });
    wiring.setLiveData(liveData);
    load();
    wiring.startMemoryPressureCoordinator();
    EXPECT_FALSE(wiring.memoryPressureCoordinatorStarted());
    wiring.setQueueController(QueueController::makeNoOp());
    wiring.startMemoryPressureCoordinator();
    wiring.startMemoryPressureCoordinator();
    EXPECT_TRUE(wiring.memoryPressureCoordinatorStarted());
    const auto reactions = logged("Memory", "MemoryPressureCoordinator: queue action on memory pressure");
    ASSERT_EQ(reactions.size(), 1u);
    const auto applied = logged("Memory", "MemoryPressureCoordinator applied action");
    ASSERT_FALSE(applied.empty());
    // The no-op queue never runs, so nothing is paused.
    EXPECT_EQ(applied.back().context.at(1).second, "none");
}

}  // namespace
}  // namespace quillary::ui
