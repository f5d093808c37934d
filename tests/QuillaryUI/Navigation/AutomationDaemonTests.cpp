#include "QuillaryUI/Navigation/AutomationDaemon.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "Platform/Concurrency/MainQueue.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {

class AutomationDaemonTest : public testing::LiveDataTest {
protected:
    AutomationDaemonTest() {
        platform::concurrency::MainQueue::bind([](platform::concurrency::MainQueue::Task task) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
        });
        // A slot always passed, so the launch catch-up runs; the battery of
        // the machine running the tests never holds the drain back.
        settings.dailyCheckTime = "00:00";
        settings.batteryPolicy = "normal";
    }
    ~AutomationDaemonTest() override { platform::concurrency::MainQueue::unbind(); }

    AutomationDaemon::Services services() {
        AutomationDaemon::Services s;
        s.currentSettings = [this] { return settings; };
        s.openStore = []() -> std::optional<StateStore> { return StateStore(Paths::stateDatabaseURL(), true); };
        s.refreshAll = [this](AutomationDaemon::Done done) {
            ++polls;
            done();
        };
        s.startQueue = [this](const std::vector<std::string>& slugs) { started.push_back(slugs); };
        s.watchlistURL = Paths::watchlistURL();
        return s;
    }

    Settings settings;
    int polls = 0;
    std::vector<std::vector<std::string>> started;
};

TEST_F(AutomationDaemonTest, PollsThenStartsTheQueueForTheAutoDownloadShowsInFileOrder) {
    follow({show("zeta", "Zeta"), show("mid", "Mid"), show("alpha", "Alpha")});
    addEpisodes({episode("z1", "zeta", "pending")});
    const AutoDownloadStore switches = AutoDownloadStore::standard();
    switches.setEnabled(true, "zeta");
    switches.setEnabled(true, "alpha");
    AutomationDaemon daemon(services());
    bool ready = false;
    daemon.start([&ready] { ready = true; });
    ASSERT_TRUE(waitFor([&] { return ready; }));

    EXPECT_TRUE(daemon.isRunning());
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"zeta", "alpha"}}));
    EXPECT_TRUE(store().meta().metaValue("last_successful_check").has_value());
    const auto draining = logged("QuillaryPro", "QuillaryPro: 2 auto-download show(s) — draining queue");
    ASSERT_EQ(draining.size(), 1u);
    EXPECT_EQ(context(draining[0], "shows"), "zeta,alpha");

    bool again = false;
    daemon.start([&again] { again = true; });  // a held module is never started twice
    EXPECT_TRUE(again);
    EXPECT_EQ(polls, 1);
}

TEST_F(AutomationDaemonTest, WithoutAutoDownloadShowsTheQueueIsLeftAlone) {
    follow({show("zeta", "Zeta")});
    addEpisodes({episode("z1", "zeta", "pending")});
    AutomationDaemon daemon(services());
    bool ready = false;
    daemon.start([&ready] { ready = true; });
    ASSERT_TRUE(waitFor([&] { return ready; }));
    EXPECT_EQ(polls, 1);
    EXPECT_TRUE(started.empty());
}

TEST_F(AutomationDaemonTest, RestartFollowsTheDailyCheckSwitch) {
    AutomationDaemon daemon(services());
    bool ready = false;
    daemon.restart([&ready] { ready = true; });
    ASSERT_TRUE(waitFor([&] { return ready; }));
    EXPECT_TRUE(daemon.isRunning());

    settings.dailyCheckEnabled = false;
    bool stopped = false;
    daemon.restart([&stopped] { stopped = true; });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(daemon.isRunning());
    const auto rearmed = logged("QuillaryPro", "QuillaryPro: daemon re-armed after settings change");
    ASSERT_EQ(rearmed.size(), 2u);
    EXPECT_EQ(context(rearmed[0], "dailyCheckEnabled"), "true");
    EXPECT_EQ(context(rearmed[1], "dailyCheckEnabled"), "false");
    EXPECT_EQ(context(rearmed[1], "dailyCheckTime"), "00:00");
    EXPECT_EQ(logged("QuillaryPro", "QuillaryProModule: runner stopped").size(), 1u);
}

TEST_F(AutomationDaemonTest, ALibraryThatWillNotOpenLeavesTheDaemonOffWithABanner) {
    AutomationDaemon::Services s = services();
    s.openStore = [] { return std::optional<StateStore>(); };
    AutomationDaemon daemon(s);
    bool finished = false;
    daemon.start([&finished] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_FALSE(daemon.isRunning());
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_EQ(banners()[0]["title"].toString(), "Background automation unavailable");
    EXPECT_EQ(banners()[0]["action"].toString(), "viewLogs");
    EXPECT_EQ(logged("QuillaryPro",
                     "QuillaryPro: could not open state DB for runner — daemon not started this session (dispatchers still wired)")
                  .size(),
              1u);
}

TEST_F(AutomationDaemonTest, TheDailyCheckOffStartsNothing) {
    settings.dailyCheckEnabled = false;
    AutomationDaemon daemon(services());
    bool finished = false;
    daemon.start([&finished] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_FALSE(daemon.isRunning());
}

}  // namespace
}  // namespace quillary::ui
