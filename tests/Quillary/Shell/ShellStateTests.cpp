#include "QuillaryUI/Navigation/ShellState.hpp"

#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "tests/TestSupport/TempDir.hpp"

using quillary::QueueRunState;
using quillary::ui::ShellState;
using quillary::ui::SidebarBadge;
using quillary::ui::SidebarItem;
using Overlay = ShellState::Overlay;

namespace {

struct Fixture {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    ShellState state{defaults, [] { return std::string("2026-01-02T03:04:05.000+00:00"); }};
};

TEST(ShellStateTest, StartsOnTheLibraryWithNothingOpen) {
    Fixture f;
    EXPECT_EQ(f.state.selectedItem, SidebarItem::library);
    EXPECT_TRUE(f.state.navHistory.empty());
    EXPECT_FALSE(f.state.anyRootOverlayPresented());
    EXPECT_EQ(f.state.measuredSidebarWidth, 210);
    EXPECT_FALSE(f.defaults.stringValue("lastUsedTab"));
}

TEST(ShellStateTest, HistoryRecordsVisitsAndGoingBackWalksItWithoutGrowingIt) {
    Fixture f;
    for (SidebarItem item : {SidebarItem::queue, SidebarItem::library, SidebarItem::shows}) f.state.requestSelect(item);
    EXPECT_EQ(f.state.navHistory, (std::vector{SidebarItem::library, SidebarItem::queue, SidebarItem::library}));
    std::vector<SidebarItem> visited;
    for (int step = 0; step < 3; ++step) {
        f.state.goBack();
        visited.push_back(*f.state.selectedItem);
    }
    EXPECT_EQ(visited, (std::vector{SidebarItem::library, SidebarItem::queue, SidebarItem::library}));
    EXPECT_TRUE(f.state.navHistory.empty());
    const int nonce = f.state.tabResetNonce;
    f.state.goBack();
    EXPECT_EQ(f.state.tabResetNonce, nonce);
    f.state.requestSelect(SidebarItem::help);
    EXPECT_EQ(f.state.navHistory, (std::vector{SidebarItem::library}));
}

TEST(ShellStateTest, ReselectingResetsTheScreenWithoutAHistoryEntry) {
    Fixture f;
    f.state.requestSelect(SidebarItem::library);
    EXPECT_EQ(f.state.tabResetNonce, 1);
    EXPECT_TRUE(f.state.navHistory.empty());
}

TEST(ShellStateTest, SelectionStoresTheTabAndOpeningTheLibraryClearsItsCount) {
    Fixture f;
    f.state.libraryNewCount = 4;
    f.state.requestSelect(SidebarItem::watchlist);
    EXPECT_EQ(f.defaults.stringValue("lastUsedTab"), "Keyword Watchlist");
    EXPECT_EQ(f.state.libraryNewCount, 4);
    EXPECT_FALSE(f.defaults.stringValue("quillary.libraryLastOpenedAt"));
    f.state.select(SidebarItem::library);
    EXPECT_EQ(f.defaults.stringValue("lastUsedTab"), "Library");
    EXPECT_EQ(f.defaults.stringValue("quillary.libraryLastOpenedAt"), "2026-01-02T03:04:05.000+00:00");
    EXPECT_EQ(f.state.libraryNewCount, 0);
}

TEST(ShellStateTest, StagedFilesGuardLeavingTheAddTab) {
    Fixture f;
    f.state.requestSelect(SidebarItem::add);
    f.state.hasStagedFiles = true;
    f.state.requestSelect(SidebarItem::shows);
    EXPECT_EQ(f.state.selectedItem, SidebarItem::add);
    EXPECT_TRUE(f.state.showLeaveIngestAlert);
    EXPECT_EQ(f.state.pendingLeaveTarget, SidebarItem::shows);
    f.state.stayHere();
    EXPECT_TRUE(f.state.hasStagedFiles);
    f.state.requestSelect(SidebarItem::add);
    EXPECT_FALSE(f.state.showLeaveIngestAlert);
    f.state.requestSelect(SidebarItem::queue);
    f.state.discardAndSwitch();
    EXPECT_EQ(f.state.selectedItem, SidebarItem::queue);
    EXPECT_FALSE(f.state.hasStagedFiles);
    EXPECT_FALSE(f.state.pendingLeaveTarget);
}

TEST(ShellStateTest, DiscardWithoutATargetOnlyClearsTheStagedFiles) {
    Fixture f;
    f.state.requestSelect(SidebarItem::add);
    f.state.hasStagedFiles = true;
    f.state.discardAndSwitch();
    EXPECT_EQ(f.state.selectedItem, SidebarItem::add);
    EXPECT_FALSE(f.state.hasStagedFiles);
}

TEST(ShellStateTest, QueueBadgeCountsTheRunsFinishedEpisodesAgainstTheWholeRun) {
    Fixture f;
    struct Case {
        QueueRunState run;
        int done;
        int remaining;
        SidebarBadge expected;
    };
    const std::vector<Case> cases{
        {QueueRunState::running, 3, 7, SidebarBadge::progressOf(3, 10)},
        {QueueRunState::pausing, 0, 4, SidebarBadge::progressOf(0, 4)},
        {QueueRunState::running, 10, 0, SidebarBadge::none()},
        {QueueRunState::running, 0, 0, SidebarBadge::none()},
        {QueueRunState::paused, 2, 2, SidebarBadge::pausedBadge()},
        {QueueRunState::paused, 0, 0, SidebarBadge::pausedBadge()},
        {QueueRunState::stopped, 1, 5, SidebarBadge::none()},
    };
    for (const Case& c : cases) {
        ShellState::BadgeInputs inputs;
        inputs.runState = c.run;
        inputs.doneThisRun = c.done;
        inputs.remaining = c.remaining;
        EXPECT_EQ(f.state.sidebarBadge(SidebarItem::queue, inputs), c.expected) << int(c.run) << " " << c.done;
    }
}

TEST(ShellStateTest, CountBadgesKeepZeroAndOtherTabsHaveNone) {
    Fixture f;
    ShellState::BadgeInputs inputs;
    inputs.watchlistUnread = 2;
    EXPECT_EQ(f.state.sidebarBadge(SidebarItem::library, inputs), SidebarBadge::counted(0));
    EXPECT_EQ(f.state.sidebarBadge(SidebarItem::watchlist, inputs), SidebarBadge::counted(2));
    EXPECT_EQ(f.state.sidebarBadge(SidebarItem::notifications, inputs), SidebarBadge::counted(0));
    for (SidebarItem item : {SidebarItem::shows, SidebarItem::add, SidebarItem::help, SidebarItem::settings}) {
        EXPECT_EQ(f.state.sidebarBadge(item, inputs), SidebarBadge::none());
    }
}

TEST(ShellStateTest, SidebarWidthIsTheProbePlusPaddingWithinItsBounds) {
    Fixture f;
    const std::vector<std::pair<double, double>> widths{{100, 170}, {146, 170}, {200, 224}, {336, 360}, {400, 360}};
    for (const auto& [probe, expected] : widths) EXPECT_EQ(ShellState::sidebarWidthFor(probe), expected) << probe;
    EXPECT_FALSE(f.state.applyMeasuredSidebarWidth(0));
    EXPECT_FALSE(f.state.applyMeasuredSidebarWidth(-5));
    EXPECT_EQ(f.state.measuredSidebarWidth, 210);
    EXPECT_TRUE(f.state.applyMeasuredSidebarWidth(200));
    EXPECT_EQ(f.state.measuredSidebarWidth, 224);
    EXPECT_FALSE(f.state.applyMeasuredSidebarWidth(200.4));
    EXPECT_EQ(f.state.measuredSidebarWidth, 224);
    EXPECT_TRUE(f.state.applyMeasuredSidebarWidth(201));
    EXPECT_EQ(f.state.measuredSidebarWidth, 225);
}

TEST(ShellStateTest, OverlaysStackInTheirFixedOrder) {
    Fixture f;
    f.state.showAbout = true;
    f.state.showTourFork = true;
    f.state.showWizard = true;
    f.state.showRepairTool = true;
    EXPECT_EQ(f.state.presentedOverlays(), (std::vector{Overlay::about, Overlay::repairTool, Overlay::topBanners,
                                                        Overlay::tourFork, Overlay::bottomBanners,
                                                        Overlay::firstRunWizard}));
    // The undo toast (bottom banners) is drawn above the tour fork; the
    // first-run wizard covers both; the low-disk modal covers everything.
    const auto& order = ShellState::stackingOrder();
    auto rank = [&](Overlay o) { return std::find(order.begin(), order.end(), o) - order.begin(); };
    EXPECT_LT(rank(Overlay::tourFork), rank(Overlay::bottomBanners));
    EXPECT_LT(rank(Overlay::bottomBanners), rank(Overlay::firstRunWizard));
    EXPECT_EQ(order.back(), Overlay::lowDiskModal);
}

TEST(ShellStateTest, TourForkWaitsBehindWhatsNewAndLowDiskBehindTheWizard) {
    Fixture f;
    f.state.showTourFork = true;
    f.state.showWhatsNewSheet = true;
    const auto shown = f.state.presentedOverlays();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), Overlay::tourFork), 0);
    f.state.lowDiskLevel = ShellState::LowDiskLevel::modal;
    f.state.showWizard = true;
    EXPECT_FALSE(f.state.lowDiskModalPresented());
    f.state.showWizard = false;
    EXPECT_TRUE(f.state.lowDiskModalPresented());
    f.state.lowDiskDismissed = true;
    EXPECT_FALSE(f.state.lowDiskModalPresented());
}

TEST(ShellStateTest, MenuStateNamesTheTabAndMirrorsTheSelection) {
    Fixture f;
    f.state.requestSelect(SidebarItem::notifications);
    const auto menu = f.state.menuState(QueueRunState::paused, true);
    EXPECT_EQ(menu.activeTab, "Notifications");
    EXPECT_EQ(menu.runState, QueueRunState::paused);
    EXPECT_TRUE(menu.hasLibrarySelection);
    EXPECT_TRUE(menu.hasOpenTranscript);
    f.state.select(std::nullopt);
    EXPECT_FALSE(f.state.menuState(QueueRunState::stopped, false).activeTab);
}

}  // namespace

namespace {

TEST(WhatsNewTest, DismissingRecordsTheVersionAndReleasesAHeldTourForkOnTheNextTurn) {
    Fixture f;
    f.state.showWhatsNewSheet = true;
    f.state.whatsNewVersions = {"1.3.0", "1.2.0"};
    f.state.whatsNewCurrentVersion = "1.3.0";
    f.state.requestTourFork();
    EXPECT_FALSE(f.state.showTourFork);
    EXPECT_TRUE(f.state.pendingTourFork);
    std::vector<std::function<void()>> later;
    f.state.dismissWhatsNewSheet([&](std::function<void()> task) { later.push_back(std::move(task)); });
    EXPECT_EQ(f.defaults.stringValue("whatsNew.lastSeenVersion"), "1.3.0");
    EXPECT_FALSE(f.state.showWhatsNewSheet);
    EXPECT_FALSE(f.state.showTourFork);
    ASSERT_EQ(later.size(), 1u);
    later.front()();
    EXPECT_TRUE(f.state.showTourFork);
}

TEST(WhatsNewTest, DismissingWithoutAVersionRecordsNothingAndAForkWithoutTheSheetOpensAtOnce) {
    Fixture f;
    f.state.showWhatsNewSheet = true;
    f.state.dismissWhatsNewSheet([](std::function<void()>) { FAIL() << "nothing held back"; });
    EXPECT_FALSE(f.defaults.stringValue("whatsNew.lastSeenVersion"));
    f.state.requestTourFork();
    EXPECT_TRUE(f.state.showTourFork);
    EXPECT_FALSE(f.state.pendingTourFork);
}

}  // namespace
