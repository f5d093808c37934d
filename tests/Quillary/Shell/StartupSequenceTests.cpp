#include "QuillaryUI/Navigation/StartupSequence.hpp"

#include <set>

#include <gtest/gtest.h>

#include "Platform/Concurrency/ManualMainLoop.hpp"
#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Memory/MemoryPressureCoordinator.hpp"
#include "QuillaryCore/Power/PowerCoordinator.hpp"
#include "QuillaryUI/Navigation/DeepLinkInbox.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Updates/UpdateResumeMarker.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace std::chrono_literals;
using quillary::Settings;
using quillary::ui::SidebarItem;
using quillary::ui::StartupSequence;

namespace {

struct Fixture {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    quillary::ui::ShellState state{defaults, [] { return std::string("2026-01-01T00:00:00.000+00:00"); }};
    platform::concurrency::ManualMainLoop loop;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> announced;

    Fixture() { platform::concurrency::MainQueue::bind(loop.poster()); }
    ~Fixture() { platform::concurrency::MainQueue::unbind(); }

    Settings settings;

    StartupSequence::Services services(std::string api = {}) {
        StartupSequence::Services s;
        s.currentSettings = [this] { return settings; };
        s.installQuitDrainHandler = [this] { calls.push_back("quit drain"); };
        s.startQueue = [this] { calls.push_back("start queue"); };
        s.openFirstRunWizard = [this] { calls.push_back("wizard"); };
        s.announceUpdate = [this](const std::string& v, const std::string& link) { announced.emplace_back(v, link); };
        s.checkForUpdate = [api](const Settings& settings) {
            return quillary::UpdateChecker(settings.githubRepo, "1.0.0", api).checkForUpdate(testsupport::loopbackSession());
        };
        return s;
    }
};


TEST(StartupSequenceTest, FreshInstallRunsItsStepsInOrderAndAnnouncesANewerRelease) {
    testsupport::LoopbackServer server;
    server.server().Get("/repos/owner/app/releases/latest", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"tag_name":"v1.2.0","html_url":"https://github.com/owner/app/releases/tag/v1.2.0"})",
                        "application/json");
    });
    server.start();
    Fixture f;
    Settings& settings = f.settings;
    settings.githubRepo = "owner/app";
    settings.openOnLastUsedTab = false;
    settings.startupTab = "Queue";
    quillary::ui::DeepLinkInbox::shared().deliver("quillary.youTubeIntake", "https://youtu.be/dQw4w9WgXcQ");
    const std::size_t lifecycle = quillary::ui::testing::loggedLines("Lifecycle").size();
    const std::size_t system = quillary::ui::testing::loggedLines("System").size();
    const std::size_t whatsNew = quillary::ui::testing::loggedLines("WhatsNew").size();
    StartupSequence startup(f.state, f.defaults, f.services(server.url("")), "1.0.0");
    startup.run();

    EXPECT_EQ(quillary::ui::testing::loggedLines("System").size(), system + 1);
    EXPECT_EQ(quillary::ui::testing::loggedLines("System").back().rfind("Startup system snapshot\nApp:         Quillary 1.0.0", 0), 0u);
    EXPECT_EQ(quillary::ui::testing::loggedLines("Lifecycle").at(lifecycle).rfind("DeepLinkInbox: UI ready", 0), 0u);
    EXPECT_TRUE(quillary::ui::DeepLinkInbox::shared().isReady());
    EXPECT_EQ(f.calls, (std::vector<std::string>{"quit drain", "wizard"}));
    EXPECT_EQ(f.defaults.stringValue("whatsNew.lastSeenVersion"), "1.0.0");
    EXPECT_EQ(quillary::ui::testing::loggedLines("WhatsNew").at(whatsNew),
              "WhatsNew: fresh install — baseline persisted, no sheet version=1.0.0");
    EXPECT_EQ(f.state.selectedItem, SidebarItem::queue);
    EXPECT_TRUE(f.state.navHistory.empty());

    ASSERT_TRUE(f.loop.runUntil([&] { return !f.announced.empty(); }, 60s));
    EXPECT_EQ(f.announced, (std::vector<std::pair<std::string, std::string>>{
                               {"1.2.0", "https://github.com/owner/app/releases/tag/v1.2.0"}}));

    // A second run in the same window decides nothing again.
    f.calls.clear();
    startup.run();
    EXPECT_EQ(f.calls, std::vector<std::string>{"quit drain"});
}

TEST(StartupSequenceTest, DecisionsWaitForTheDataHubsFirstLoad) {
    Fixture f;
    f.settings.updateCheckEnabled = false;
    auto services = f.services();
    std::function<void()> loaded;
    services.loadData = [&](std::function<void()> done) { loaded = std::move(done); };
    StartupSequence startup(f.state, f.defaults, services, "1.0.0");
    startup.run();
    EXPECT_EQ(f.calls, std::vector<std::string>{"quit drain"});
    EXPECT_FALSE(f.defaults.stringValue("whatsNew.lastSeenVersion"));
    ASSERT_TRUE(loaded);
    loaded();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"quit drain", "wizard"}));
    EXPECT_EQ(f.defaults.stringValue("whatsNew.lastSeenVersion"), "1.0.0");
}

TEST(StartupSequenceTest, ReleaseLinkOffTheReleaseSiteIsLeftOut) {
    testsupport::LoopbackServer server;
    server.server().Get("/repos/owner/app/releases/latest", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"tag_name":"2.0.0","html_url":"http://evil.example/owner/app"})", "application/json");
    });
    server.start();
    Fixture f;
    f.settings.githubRepo = "owner/app";
    StartupSequence startup(f.state, f.defaults, f.services(server.url("")), "1.0.0");
    startup.run();
    ASSERT_TRUE(f.loop.runUntil([&] { return !f.announced.empty(); }, 60s));
    EXPECT_EQ(f.announced.front(), (std::pair<std::string, std::string>{"2.0.0", ""}));
    for (const char* url : {"https://github.com.evil.example/x", "https://user@github.com/x", "https://github.com:8443/x",
                            "javascript:alert(1)"}) {
        EXPECT_EQ(StartupSequence::checkedReleaseURL(url), "") << url;
    }
    EXPECT_EQ(StartupSequence::checkedReleaseURL("https://github.com/o/a/releases"), "https://github.com/o/a/releases");
}

TEST(StartupSequenceTest, ReturningUserResumesAQueueLeftByAnUpdateAndNoCheckWhenOff) {
    Fixture f;
    f.defaults.setString("whatsNew.lastSeenVersion", "0.9.0");
    quillary::ui::UpdateResumeMarker(f.defaults).set();
    f.defaults.setString("lastUsedTab", "Library");
    Settings& settings = f.settings;
    settings.updateCheckEnabled = false;
    settings.disclaimerAcceptedAt = "2026-01-01T00:00:00Z";
    settings.openOnLastUsedTab = true;
    const std::size_t update = quillary::ui::testing::loggedLines("Update").size();
    StartupSequence startup(f.state, f.defaults, f.services(), "1.0.0");
    startup.run();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"quit drain", "start queue"}));
    EXPECT_FALSE(quillary::ui::UpdateResumeMarker(f.defaults).isSet());
    EXPECT_EQ(f.defaults.stringValue("whatsNew.lastSeenVersion"), "0.9.0");
    EXPECT_EQ(f.state.selectedItem, SidebarItem::library);
    EXPECT_FALSE(f.state.suppressHistoryPush);
    const auto lines = quillary::ui::testing::loggedLines("Update");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + update, lines.end()),
              std::vector<std::string>{"Update: resuming queue after update relaunch"});
}

TEST(StartupSequenceTest, LibraryCountIsReadOffTheMainThreadSinceTheLastOpening) {
    Fixture f;
    f.settings.updateCheckEnabled = false;
    f.defaults.setString("quillary.libraryLastOpenedAt", "2026-01-01T00:00:00.000+00:00");
    auto services = f.services();
    std::string askedSince;
    std::thread::id countedOn;
    services.doneCountSince = [&](const std::string& since) -> std::int64_t {
        askedSince = since;
        countedOn = std::this_thread::get_id();
        return 3;
    };
    int changes = 0;
    services.stateChanged = [&] { ++changes; };
    StartupSequence startup(f.state, f.defaults, services, "1.0.0");
    startup.run();
    ASSERT_TRUE(f.loop.runUntil([&] { return changes > 0; }, 60s));
    EXPECT_EQ(f.state.libraryNewCount, 3);
    EXPECT_EQ(askedSince, "2026-01-01T00:00:00.000+00:00");
    EXPECT_NE(countedOn, std::this_thread::get_id());
}

TEST(StartupSequenceTest, FirstRunStoresTheLibraryTimeAndAFailingCountReadsZero) {
    Fixture f;
    f.settings.updateCheckEnabled = false;
    f.state.libraryNewCount = 9;
    auto services = f.services();
    services.doneCountSince = [](const std::string&) -> std::int64_t { throw std::runtime_error("database is locked"); };
    int changes = 0;
    services.stateChanged = [&] { ++changes; };
    StartupSequence startup(f.state, f.defaults, services, "1.0.0");
    startup.run();
    ASSERT_TRUE(f.loop.runUntil([&] { return changes > 0; }, 60s));
    EXPECT_EQ(f.state.libraryNewCount, 0);
    EXPECT_TRUE(f.defaults.stringValue("quillary.libraryLastOpenedAt"));
}

// On battery from the start, with nothing of its own to report later.
class BatteryMonitor : public quillary::PowerSourceMonitoring {
public:
    quillary::PowerState currentState() const override { return quillary::PowerState::battery; }
    void start(std::function<void(quillary::PowerState)>) override {}
    void stop() override {}
};

class RunningQueue : public quillary::QueuePowerControlling {
public:
    std::vector<std::string>& calls;
    explicit RunningQueue(std::vector<std::string>& log) : calls(log) {}
    bool isRunning() const override { return true; }
    void pause() override { calls.push_back("queue paused"); }
    void resume() override { calls.push_back("queue resumed"); }
    void stop() override { calls.push_back("queue stopped"); }
};

// The messages of the shared log from `from` on, of the components that
// the start-up steps write under.
std::vector<std::string> startupLines(std::size_t from) {
    static const std::set<std::string> components{"System", "Lifecycle", "Power", "AppShell", "WhatsNew", "Update"};
    std::vector<std::string> lines;
    const auto all = quillary::LogStore::shared().snapshot();
    for (std::size_t index = from; index < all.size(); ++index) {
        if (!components.contains(all[index].component)) continue;
        lines.push_back(all[index].message.substr(0, all[index].message.find('\n')));
    }
    return lines;
}

TEST(StartupSequenceTest, EveryStepWaitsForTheOneBeforeAndLogsInItsOrder) {
    testsupport::LoopbackServer server;
    server.server().Get("/repos/owner/app/releases/latest", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"tag_name":"v1.0.0","html_url":"https://github.com/owner/app/releases/tag/v1.0.0"})",
                        "application/json");
    });
    server.start();
    Fixture f;
    f.settings.githubRepo = "owner/app";
    f.settings.disclaimerAcceptedAt = "2026-01-01T00:00:00Z";
    f.settings.batteryPolicy = "finish_then_pause";
    auto services = f.services(server.url(""));
    auto& calls = f.calls;
    auto record = [&calls](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    auto later = [&calls](std::string name, std::vector<std::function<void()>>& pending) {
        return [&calls, &pending, name](std::function<void()> done) {
            calls.push_back(name);
            pending.push_back(std::move(done));
        };
    };
    std::vector<std::function<void()>> pending;
    RunningQueue queue(calls);
    std::unique_ptr<quillary::PowerCoordinator> power;
    services.applyBackgroundMode = record("background mode");
    services.createIngestCoordinator = record("ingest coordinator");
    services.installUpdateHandlers = record("update hooks");
    services.loadData = later("load", pending);
    services.awaitQueue = later("await queue", pending);
    services.autoStartQueue = [&calls](const Settings&) { calls.push_back("auto-start"); };
    services.qwenProvisionerIfNeeded = [](const Settings&) -> std::optional<quillary::ModelProvisioner> {
        quillary::ModelProvisioner provisioner;
        provisioner.engineLabel = "Qwen3-ASR 1.7B-8bit";
        provisioner.isCached = [] { return false; };
        return provisioner;
    };
    services.startModelDownload = [&calls](quillary::ModelProvisioner) { calls.push_back("download model"); };
    services.askQwenDownloadConsent = [&calls](quillary::ModelProvisioner p) { calls.push_back("ask " + p.engineLabel); };
    services.startPowerCoordinator = [&] {
        calls.push_back("power coordinator");
        power = std::make_unique<quillary::PowerCoordinator>(
            std::make_shared<BatteryMonitor>(), queue, [] { return quillary::BatteryPolicy::finishThenPause; },
            [](quillary::QueueAction, quillary::PowerState) {});
        power->start();
    };
    services.missingRequiredTools = [] { return std::vector<quillary::ManagedTool>{quillary::ManagedTool::ffprobe}; };
    services.runWatchlistScan = later("keyword scan", pending);
    services.runMaintenance = later("maintenance", pending);
    services.startMaintenanceLoop = record("maintenance loop");
    services.startLowDiskWarning = record("low disk");
    services.refreshStatusSnapshot = later("status", pending);
    services.doneCountSince = [](const std::string&) -> std::int64_t { return 2; };
    services.updateQueueDisplayMaps = record("queue maps");
    services.trimImageCache = record("cache trim");
    services.preloadArtwork = record("preload");
    services.applyQueueMode = [&calls](const Settings&) { calls.push_back("queue mode"); };
    services.startAutomationDaemon = later("automation daemon", pending);
    services.startObservers = record("observers");

    const std::size_t from = quillary::LogStore::shared().snapshot().size();
    StartupSequence startup(f.state, f.defaults, services, "1.0.0");
    startup.run();
    // Each awaited step holds the rest until it calls back.
    auto release = [&](const std::string& expectedLast) {
        ASSERT_TRUE(f.loop.runUntil([&] { return !pending.empty(); }, 60s)) << expectedLast;
        EXPECT_EQ(calls.back(), expectedLast);
        auto done = std::move(pending.back());
        pending.clear();
        done();
    };
    for (const char* step : {"load", "await queue", "keyword scan", "maintenance", "status", "automation daemon"}) {
        release(step);
    }
    ASSERT_TRUE(f.loop.runUntil([&] { return !calls.empty() && calls.back() == "observers"; }, 60s));
    ASSERT_TRUE(f.loop.runUntil([&] {
        const auto lines = startupLines(from);
        return !lines.empty() && lines.back() == "Update check: up to date";
    }, 60s));

    EXPECT_EQ(calls, (std::vector<std::string>{"background mode", "quit drain", "ingest coordinator", "update hooks",
                                               "load", "background mode", "await queue", "auto-start", "ask Qwen3-ASR 1.7B-8bit",
                                               "power coordinator", "queue paused", "keyword scan", "maintenance",
                                               "maintenance loop", "low disk", "status", "queue maps", "cache trim", "preload",
                                               "queue mode", "automation daemon", "observers"}));
    EXPECT_EQ(startupLines(from), (std::vector<std::string>{"Startup system snapshot",
                                                            "PowerCoordinator applied action",
                                                            "Startup: required tools missing",
                                                            "WhatsNew: fresh install — baseline persisted, no sheet",
                                                            "Update check: up to date"}));
    EXPECT_EQ(f.state.libraryNewCount, 2);
    EXPECT_EQ(f.state.missingRequiredTools, std::vector<quillary::ManagedTool>{quillary::ManagedTool::ffprobe});
    EXPECT_TRUE(f.state.showMissingToolsBanner);

    // Consent given once: the next start downloads without asking.
    f.defaults.setBool(StartupSequence::qwenDownloadConsentedKey, true);
    calls.clear();
    StartupSequence again(f.state, f.defaults, services, "1.0.0");
    again.run();
    for (const char* step : {"load", "await queue"}) release(step);
    ASSERT_TRUE(f.loop.runUntil([&] { return calls.size() > 8; }, 60s));
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 7, calls.begin() + 9),
              (std::vector<std::string>{"auto-start", "download model"}));
}

TEST(StartupSequenceTest, MissingToolsWaitForTheDisclaimer) {
    Fixture f;
    f.settings.updateCheckEnabled = false;
    auto services = f.services();
    bool asked = false;
    services.missingRequiredTools = [&asked] {
        asked = true;
        return std::vector<quillary::ManagedTool>{quillary::ManagedTool::ytDlp, quillary::ManagedTool::ffmpeg};
    };
    const std::size_t warnings = quillary::ui::testing::loggedLines("AppShell").size();
    StartupSequence startup(f.state, f.defaults, services, "1.0.0");
    startup.run();
    ASSERT_TRUE(f.loop.runUntil([&] { return std::find(f.calls.begin(), f.calls.end(), "wizard") != f.calls.end(); }, 60s));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(f.state.showMissingToolsBanner);
    EXPECT_EQ(quillary::ui::testing::loggedLines("AppShell").size(), warnings);
}

}  // namespace

namespace {

// Reports warning from the start, with nothing of its own to report later.
class PressedMemory : public quillary::MemoryPressureMonitoring {
public:
    quillary::MemoryPressureLevel currentLevel() const override { return quillary::MemoryPressureLevel::warning; }
    void start(std::function<void(quillary::MemoryPressureLevel)>) override {}
    void stop() override {}
};

TEST(StartupSequenceTest, TheMemoryPressureCoordinatorStartsRightAfterThePowerCoordinator) {
    Fixture f;
    f.settings.updateCheckEnabled = false;
    f.settings.disclaimerAcceptedAt = "2026-01-01T00:00:00Z";
    auto services = f.services();
    auto& calls = f.calls;
    RunningQueue queue(calls);
    std::unique_ptr<quillary::MemoryPressureCoordinator> memory;
    services.autoStartQueue = [&calls](const Settings&) { calls.push_back("auto-start"); };
    services.startPowerCoordinator = [&calls] { calls.push_back("power coordinator"); };
    services.startMemoryPressureCoordinator = [&] {
        calls.push_back("memory-pressure coordinator");
        memory = std::make_unique<quillary::MemoryPressureCoordinator>(std::make_shared<PressedMemory>(), queue,
                                                                       [](quillary::MemoryPressureLevel) {});
        memory->start();
    };
    services.startObservers = [&calls] { calls.push_back("observers"); };
    StartupSequence startup(f.state, f.defaults, services, "1.0.0");
    startup.run();
    ASSERT_TRUE(f.loop.runUntil([&] { return !calls.empty() && calls.back() == "observers"; }, 60s));

    EXPECT_EQ(calls, (std::vector<std::string>{"quit drain", "auto-start", "power coordinator", "memory-pressure coordinator",
                                               "queue paused", "observers"}));
    EXPECT_TRUE(memory->pausedByPressure());
}

}  // namespace
