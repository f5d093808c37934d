#include "QuillaryUI/Navigation/ShellStartup.hpp"

#include <set>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "Platform/Concurrency/InterfaceThread.hpp"
#include "Platform/Concurrency/MainQueue.hpp"
#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Navigation/AppShellReactionsWiring.hpp"
#include "QuillaryUI/Navigation/MaintenanceLoop.hpp"
#include "QuillaryUI/Screens/Creator/CreatorProfile.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {

ShowsViewModel::ShowItem item(std::string slug, std::string title, std::optional<std::string> artwork) {
    ShowsViewModel::ShowItem show;
    show.id = slug;
    show.show.slug = std::move(slug);
    show.show.title = std::move(title);
    show.artworkUrl = std::move(artwork);
    return show;
}

TEST(ShellStartupTest, ShowsWithoutArtworkStillNameTheirQueueRows) {
    const std::vector<ShowsViewModel::ShowItem> shows{
        item("a", "Alpha", "https://img.example/a.jpg"), item("b", "Beta", ""), item("c", "Gamma", std::nullopt),
        item("a", "Alpha again", "https://img.example/other.jpg"), item("d", "Delta", "not a link")};
    EXPECT_EQ(ShellStartup::artworkBySlug(shows), (std::map<std::string, std::string>{
                                                      {"a", "https://img.example/a.jpg"}, {"d", "not a link"}}));
    const auto names = ShellStartup::displayNameBySlug(shows);
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(names.at("a"), displayName(shows[0].show));
    EXPECT_EQ(names.at("b"), displayName(shows[1].show));
    CreatorProfile creator = CreatorProfile::placeholder();
    creator.artworkUrl = "https://img.example/person.png";
    EXPECT_EQ(ShellStartup::artworkToPreload(shows, {creator}),
              (std::vector<std::string>{"https://img.example/a.jpg", "https://img.example/other.jpg",
                                        "https://img.example/person.png"}));
}

// The window's start-up over a real data hub and library, as the
// application runs it.
class ShellStartupRunTest : public testing::LiveDataTest {
protected:
    ShellStartupRunTest() {
        settings.updateCheckEnabled = false;
        WatchTerm term;
        term.id = "t1";
        term.term = "alpha";
        term.enabled = true;
        settings.keywordWatch = {term};
        SettingsStore::save(settings, Paths::settingsURL());
        store();
        platform::concurrency::MainQueue::bind([](platform::concurrency::MainQueue::Task task) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
        });
        interfaceThread = std::make_unique<platform::concurrency::InterfaceThread::Binding>();
        shell.setLiveData(liveData);
        actions.notify = [this](const QString& title, const QString&) { notices.push_back(title.toStdString()); };
    }
    ~ShellStartupRunTest() override {
        interfaceThread.reset();
        platform::concurrency::MainQueue::unbind();
    }

    // The start-up's own lines from `from` on, in the order they were logged.
    static std::vector<std::string> startupLines(std::size_t from) {
        static const std::set<std::string> watched{
            "Startup system snapshot", "PowerCoordinator applied action",
            "PowerCoordinator: queue action on power change", "Watchlist: scan complete — no new hits",
            "LowDiskWarning: watching", "WhatsNew: fresh install — baseline persisted, no sheet",
            "Update: auto-install ready but queue idle — skipping pending notice", "WebhookDispatcher: started",
            "IntegrationDispatcher: started"};
        std::vector<std::string> lines;
        const auto all = LogStore::shared().snapshot();
        for (std::size_t index = from; index < all.size(); ++index) {
            const std::string message = all[index].message.substr(0, all[index].message.find('\n'));
            if (watched.contains(message)) lines.push_back(message);
        }
        return lines;
    }

    static std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
        return std::size_t(std::count(lines.begin(), lines.end(), line));
    }

    Settings settings;
    std::unique_ptr<platform::concurrency::InterfaceThread::Binding> interfaceThread;
    platform::userdefaults::UserDefaults defaults{dir / "defaults.json"};
    LiveDataLoader liveData;
    AppShell shell{defaults};
    ShellStartup::Actions actions;
    std::vector<std::string> notices;
};

TEST_F(ShellStartupRunTest, EachServiceIsMadeOnceAndTheReactionsRunInTheSequencesOrder) {
    const std::size_t from = LogStore::shared().snapshot().size();
    auto startup = std::make_unique<ShellStartup>(shell, liveData, defaults, actions);
    startup->run();
    startup->queueJoined(QueueController::makeNoOp());
    ASSERT_TRUE(waitFor([&] { return shell.reactions().observersStarted(); }));
    EXPECT_TRUE(shell.reactions().powerCoordinatorStarted());
    EXPECT_TRUE(MaintenanceLoop::loopStarted());
    EXPECT_EQ(startupLines(from),
              (std::vector<std::string>{"Startup system snapshot", "PowerCoordinator applied action",
                                        "PowerCoordinator: queue action on power change",
                                        "Watchlist: scan complete — no new hits", "LowDiskWarning: watching",
                                        "WhatsNew: fresh install — baseline persisted, no sheet",
                                        "WebhookDispatcher: started", "IntegrationDispatcher: started"}));

    // One set of update hooks, with the notices of the window.
    UpdaterSettingsBridge& bridge = UpdaterSettingsBridge::shared();
    const std::size_t hooks = LogStore::shared().snapshot().size();
    bridge.notifyAutoInstallPending("2.0");
    bridge.notifyUpdateAvailablePopupShown("2.0", "https://github.com/owner/app/releases/tag/v2.0");
    EXPECT_EQ(startupLines(hooks),
              std::vector<std::string>{"Update: auto-install ready but queue idle — skipping pending notice"});
    EXPECT_EQ(notices, std::vector<std::string>{"A new version of Quillary is available"});

    // A second run repeats the scan but makes no second power coordinator.
    startup->run();
    ASSERT_TRUE(waitFor([&] { return count(startupLines(from), "Watchlist: scan complete — no new hits") == 2; }));
    const std::vector<std::string> lines = startupLines(from);
    EXPECT_EQ(count(lines, "Startup system snapshot"), 2u);
    EXPECT_EQ(count(lines, "PowerCoordinator applied action"), 1u);
    EXPECT_EQ(count(lines, "LowDiskWarning: watching"), 1u);
    EXPECT_EQ(count(lines, "WebhookDispatcher: started"), 1u);
    EXPECT_EQ(count(lines, "IntegrationDispatcher: started"), 1u);

    // The hooks go with the window's start-up object.
    startup.reset();
    int relaunches = 0;
    const std::size_t gone = LogStore::shared().snapshot().size();
    bridge.notifyAutoInstallPending("2.0");
    bridge.notifyUpdateAvailablePopupShown("2.0", "");
    bridge.performPreRelaunchQuiesce([&] { ++relaunches; });
    EXPECT_EQ(relaunches, 1);
    EXPECT_TRUE(startupLines(gone).empty());
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(ShellStartupRunTest, AFirstLaunchOpensTheMainWindowWithNoCardOverIt) {
    ASSERT_TRUE(settings.disclaimerAcceptedAt.empty());
    ShellStartup startup(shell, liveData, defaults, actions);
    startup.run();
    startup.queueJoined(QueueController::makeNoOp());
    ASSERT_TRUE(waitFor([&] { return shell.reactions().observersStarted(); }));
    EXPECT_FALSE(shell.state().anyRootOverlayPresented());
    EXPECT_FALSE(shell.state().showWizard);
}

}  // namespace
}  // namespace quillary::ui
