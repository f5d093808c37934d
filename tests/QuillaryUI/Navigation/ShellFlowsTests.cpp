#include <QCoreApplication>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryUI/Navigation/AppShellAddSourceSheets.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

using Lines = std::vector<std::string>;

// The flows over a real, temporary account pool; the slow answers (the
// reload, the probe) wait for the test.
struct Harness {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    ShellState state{defaults, [] { return std::string("now"); }};
    AppNotificationCenter center;
    std::filesystem::path pool = folder / "state.sqlite";
    std::map<std::string, ShellFlows::Provenance> provenance;
    Lines calls;
    Lines posted;
    std::vector<ShellFlows::Done> reloads;
    std::vector<std::function<void(InstagramProbeResult)>> probes;
    bool saveFails = false;
    ShellFlows flows{state, center, services()};

    Harness() {
        QObject::connect(&center, &AppNotificationCenter::posted, &center,
                         [this](const QString& name, const QVariantMap& info, const QVariant&) {
                             posted.push_back(name.toStdString() + " " +
                                              AppNotificationPayload::text(info, "tab").value_or(""));
                         });
    }

    ShellFlows::Services services() {
        ShellFlows::Services s;
        s.saveSettings = [this] {
            calls.push_back("save");
            if (saveFails) throw std::runtime_error("read-only folder");
        };
        s.applyBackgroundMode = [this] { calls.push_back("backgroundMode"); };
        s.startTour = [this](ShellFlows::TourMode mode) {
            calls.push_back(std::string("tour ") + (mode == ShellFlows::TourMode::quick ? "quick" : "detailed") +
                            (state.showTourFork ? " under the fork" : ""));
        };
        s.reloadLibrary = [this](ShellFlows::Done done) { reloads.push_back(std::move(done)); };
        s.provenance = [this](const std::string& slug, std::function<void(std::optional<ShellFlows::Provenance>)> answer) {
            const auto found = provenance.find(slug);
            answer(found == provenance.end() ? std::nullopt : std::optional(found->second));
        };
        s.hasInstagramAccount = [this](std::function<void(bool)> answer) {
            answer(AppShellAddSourceSheets::hasAnyInstagramAccount(pool));
        };
        s.probe = [this](const std::string&, const std::string&, std::function<void(InstagramProbeResult)> done) {
            probes.push_back(std::move(done));
        };
        return s;
    }

    void addAccount() {
        StateStore store(pool, true);
        InstagramAccount account;
        account.accountId = "acc";
        AccountPool::add(account, store);
    }
};

TEST(ShellFlowsTest, AnInstagramReconnectWithoutAnAccountGoesThroughTheWizardAndResumes) {
    Harness h;
    h.provenance["insta-show"] = {SourcePlatform::instagram, "@someone"};
    LogStore::shared().clear();
    h.flows.beginReconnect("insta-show");
    EXPECT_TRUE(h.state.showInstagramSetupWizard);
    EXPECT_EQ(h.state.pendingReconnectSlug, "insta-show");
    EXPECT_EQ(h.state.instagramSetupWizardReason, InstagramSetupReason::noAccount());
    EXPECT_FALSE(h.state.reconnectTarget);
    EXPECT_TRUE(h.posted.empty());

    h.addAccount();
    h.flows.instagramSetupFinished("acc");
    EXPECT_FALSE(h.state.showInstagramSetupWizard);
    EXPECT_FALSE(h.state.pendingReconnectSlug);
    EXPECT_EQ(h.posted, Lines{"quillary.instagramAccountsChanged "});
    ASSERT_EQ(h.reloads.size(), 1u);
    h.reloads[0]();
    ASSERT_TRUE(h.state.reconnectTarget);
    EXPECT_EQ(*h.state.reconnectTarget, (ShellState::ReconnectTarget{"insta-show", SourcePlatform::instagram, "@someone"}));
    EXPECT_EQ(h.state.reconnectProbeState, ShellState::ReconnectProbeState::probing);
    EXPECT_EQ(h.posted.back(), "quillary.navigateToTab Add");
    EXPECT_EQ(testing::loggedLines("Reconnect"),
              (Lines{"Reconnect begun slug=insta-show platform=instagram",
                     "Reconnect: Instagram routing fork slug=insta-show target=wizard accountConfigured=false "
                     "resumeAfterSetup=true",
                     "Reconnect: resuming after Instagram setup slug=insta-show",
                     "Reconnect begun slug=insta-show platform=instagram",
                     "Reconnect: Instagram routing fork slug=insta-show target=reconnectPanel accountConfigured=true"}));
    ASSERT_EQ(h.probes.size(), 1u);
    h.probes[0](InstagramProbeResult::gone);
    EXPECT_EQ(h.state.reconnectProbeState, ShellState::ReconnectProbeState::gone);
}

TEST(ShellFlowsTest, FinishingTheWizardWithoutAnAccountDropsTheReconnect) {
    Harness h;
    h.state.pendingReconnectSlug = "insta-show";
    h.flows.instagramSetupFinished(std::nullopt);
    EXPECT_FALSE(h.state.pendingReconnectSlug);
    ASSERT_EQ(h.reloads.size(), 1u);
    h.reloads[0]();
    EXPECT_FALSE(h.state.reconnectTarget);
    EXPECT_EQ(h.posted, Lines{"quillary.instagramAccountsChanged "});
}

TEST(ShellFlowsTest, TheBackdropKeepsTheReconnectAndCancelDropsIt) {
    Harness h;
    h.state.pendingReconnectSlug = "s";
    h.state.showInstagramSetupWizard = true;
    h.flows.instagramSetupBackdropClicked();
    EXPECT_EQ(h.state.pendingReconnectSlug, "s");
    h.flows.instagramSetupCancelled();
    EXPECT_FALSE(h.state.pendingReconnectSlug);
}

TEST(ShellFlowsTest, AnUnknownShowReconnectsAsAPodcastSearchForItsSlug) {
    Harness h;
    h.flows.beginReconnect("my_old-show ");
    ASSERT_TRUE(h.state.reconnectTarget);
    EXPECT_EQ(*h.state.reconnectTarget, (ShellState::ReconnectTarget{"my_old-show ", SourcePlatform::podcast, "my old show"}));
    EXPECT_EQ(h.state.reconnectProbeState, ShellState::ReconnectProbeState::notProbed);
    EXPECT_TRUE(h.probes.empty());
}

TEST(ShellFlowsTest, AVerdictForAReconnectThatMovedOnIsDropped) {
    Harness h;
    h.addAccount();
    h.provenance["a"] = {SourcePlatform::instagram, "@a"};
    h.flows.beginReconnect("a");
    h.state.reconnectTarget = ShellState::ReconnectTarget{"b", SourcePlatform::instagram, "@b"};
    h.state.reconnectProbeState = ShellState::ReconnectProbeState::probing;
    h.probes[0](InstagramProbeResult::exists);
    EXPECT_EQ(h.state.reconnectProbeState, ShellState::ReconnectProbeState::probing);
}

TEST(ShellFlowsTest, AFirstRunLeadsToTheTourForkAndAReplayDoesNot) {
    for (bool firstRun : {true, false}) {
        Harness h;
        h.state.showWizard = true;
        h.state.firstRunTourPending = firstRun;
        h.flows.firstRunFinished(firstRun);
        EXPECT_FALSE(h.state.showWizard);
        EXPECT_FALSE(h.state.showTourFork);
        QCoreApplication::processEvents();
        EXPECT_EQ(h.state.showTourFork, firstRun);
    }
}

TEST(ShellFlowsTest, AFirstRunFinishedUnderWhatsNewWaitsForIt) {
    Harness h;
    h.state.showWhatsNewSheet = true;
    h.flows.firstRunFinished(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.state.showTourFork);
    EXPECT_TRUE(h.state.pendingTourFork);
}

TEST(ShellFlowsTest, OnlyAReplayCanBeClickedAway) {
    Harness h;
    h.state.showWizard = true;
    LogStore::shared().clear();
    h.flows.firstRunBackdropClicked(true);
    EXPECT_TRUE(h.state.showWizard);
    h.flows.firstRunBackdropClicked(false);
    EXPECT_FALSE(h.state.showWizard);
    EXPECT_EQ(testing::loggedLines("AppShell"), Lines{"First-run wizard replay cancelled"});
}

TEST(ShellFlowsTest, AcceptingSavesTheSettingsAndAppliesBackgroundModeEvenWhenTheSaveFails) {
    Harness h;
    h.saveFails = true;
    LogStore::shared().clear();
    h.flows.firstRunAccepted();
    EXPECT_EQ(h.calls, (Lines{"save", "backgroundMode"}));
    EXPECT_EQ(testing::loggedLines("AppShell"),
              Lines{"First-run wizard: failed to persist disclaimer acceptance error=read-only folder"});
}

TEST(ShellFlowsTest, ChoosingATourHidesTheForkFirst) {
    Harness h;
    h.state.showTourFork = true;
    h.flows.tourChosen(ShellFlows::TourMode::detailed);
    EXPECT_EQ(h.calls, Lines{"tour detailed"});
    EXPECT_FALSE(h.state.showTourFork);
}

}  // namespace
}  // namespace quillary::ui
