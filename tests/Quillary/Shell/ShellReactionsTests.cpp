#include "QuillaryUI/Navigation/ShellReactions.hpp"

#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Automation/AutoDownloadStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/Navigation/AppModeController.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace reactions = quillary::ui::ShellReactions;
using quillary::PowerState;
using quillary::QueueAction;
using quillary::Settings;
using quillary::ui::AppMode;

namespace {

// Noon on a Wednesday, outside any quiet hours the tests set.
const auto noon = std::chrono::sys_days{std::chrono::year{2026} / 1 / 7} + std::chrono::hours{12};

TEST(SystemForwardingTest, DecisionFollowsTheNotificationSettings) {
    Settings settings;
    settings.notifyOnSuccess = false;
    settings.forwardToSystem = {{"newEpisode", true}, {"failure", true}};
    EXPECT_EQ(reactions::forwardToSystem("newEpisode", settings, std::nullopt, noon), false);
    EXPECT_EQ(quillary::ui::testing::loggedLines("SystemNotif").back(),
              "AppShell: system-notification forward decision kind=newEpisode forward=false");
    EXPECT_EQ(reactions::forwardToSystem("failure", settings, std::nullopt, noon), true);
    settings.notifyMediaTypes = {"podcast"};
    EXPECT_EQ(reactions::forwardToSystem("failure", settings, std::string("youtube"), noon), false);
    EXPECT_EQ(reactions::forwardToSystem("failure", settings, std::nullopt, noon), true);
    settings.notifyQuietHoursEnabled = true;
    settings.notifyQuietHoursStart = "11:00";
    settings.notifyQuietHoursEnd = "13:00";
    EXPECT_EQ(reactions::forwardToSystem("failure", settings, std::nullopt, noon), false);
    EXPECT_EQ(reactions::forwardToSystem("noSuchKind", settings, std::nullopt, noon), std::nullopt);
    EXPECT_EQ(quillary::ui::testing::loggedLines("SystemNotif").back(),
              "AppShell: unknown NotifKindKey — skipping system forward key=noSuchKind");
}

TEST(PowerReactionTest, BatteryStepsDownOnlyWhenAskedAndMainsRestores) {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults(folder / "defaults.json");
    quillary::ui::AppModeController mode(defaults, [] { return 0.0; });
    mode.setMode(AppMode::power);
    reactions::applyPowerChange(QueueAction::keepRunning, PowerState::battery, "keep", mode);
    EXPECT_EQ(mode.mode(), AppMode::power);
    reactions::applyPowerChange(QueueAction::keepRunning, PowerState::battery, "to_background", mode);
    EXPECT_EQ(mode.mode(), AppMode::background);
    reactions::applyPowerChange(QueueAction::resume, PowerState::mains, "to_background", mode);
    EXPECT_EQ(mode.mode(), AppMode::power);
    EXPECT_EQ(quillary::ui::testing::loggedLines("Power").back(),
              "PowerCoordinator: queue action on power change action=resume state=mains");
}

TEST(PowerReactionTest, UnknownBatteryPolicyReadsAsFinishThenPause) {
    Settings settings;
    for (const auto& [text, policy] : std::vector<std::pair<std::string, quillary::BatteryPolicy>>{
             {"normal", quillary::BatteryPolicy::normal},
             {"mains_only", quillary::BatteryPolicy::mainsOnly},
             {"finish_then_pause", quillary::BatteryPolicy::finishThenPause},
             {"Normal", quillary::BatteryPolicy::finishThenPause}}) {
        settings.batteryPolicy = text;
        EXPECT_EQ(reactions::batteryPolicy(settings), policy) << text;
    }
}

TEST(AutomationDrainTest, DrainsOnlyAutoDownloadShowsInFileOrder) {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults(folder / "defaults.json");
    quillary::Watchlist watchlist;
    for (const char* slug : {"zeta", "alpha", "mid"}) {
        quillary::Show show;
        show.slug = slug;
        show.title = slug;
        show.rss = std::string("https://feeds.example/") + slug;
        watchlist.shows.push_back(show);
    }
    watchlist.save(folder / "watchlist.yaml", true);
    const quillary::AutoDownloadStore autoDownload(folder / "defaults.json");
    EXPECT_TRUE(reactions::autoDownloadDrainSlugs(folder / "watchlist.yaml", autoDownload).empty());
    EXPECT_EQ(quillary::ui::testing::loggedLines("QuillaryPro").back(),
              "QuillaryPro: no auto-download shows — skipping queue drain");
    defaults.setBool("autoDownload-alpha", true);
    defaults.setBool("autoDownload-zeta", true);
    defaults.setBool("autoDownload-mid", false);
    EXPECT_EQ(reactions::autoDownloadDrainSlugs(folder / "watchlist.yaml", autoDownload),
              (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ(quillary::ui::testing::loggedLines("QuillaryPro").back(),
              "QuillaryPro: 2 auto-download show(s) — draining queue shows=zeta,alpha");
    EXPECT_TRUE(reactions::autoDownloadDrainSlugs(folder / "missing.yaml", autoDownload).empty());
}

TEST(ReconnectTest, PrefillFromTheSlugAndTheHandleTheProbeMayUse) {
    EXPECT_EQ(reactions::reconnectPrefillFromSlug("-the_daily-show_"), "the daily show");
    EXPECT_EQ(reactions::reconnectPrefillFromSlug("plain"), "plain");
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"https://www.instagram.com/some.one/", "some.one"},
        {"@some_one", "some_one"},
        {"  some.one ", "some.one"},
        {"https://www.instagram.com/reel/Cabc123/", std::nullopt},
        {"--exec=rm", std::nullopt},
        {"two words", std::nullopt},
        {"https://evil.example/some.one", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [prefill, handle] : cases) EXPECT_EQ(reactions::probeHandle(prefill), handle) << prefill;
}

}  // namespace
