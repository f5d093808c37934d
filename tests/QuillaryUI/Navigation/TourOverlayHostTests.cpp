#include "QuillaryUI/Navigation/TourOverlayHost.hpp"

#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

using namespace quillary::ui;

namespace {

struct Fixture {
    QWidget column;
    QWidget* target = new QWidget(&column);
    AppNotificationCenter center;
    TourOverlayHost::TourState tour;
    int forks = 0;
    TourOverlayHost* host;

    Fixture() {
        column.resize(600, 400);
        target->setProperty("tourAnchor", "library.list");
        target->setGeometry(40, 30, 120, 60);
        host = new TourOverlayHost(&column, [this] { return tour; }, [this] { ++forks; }, center);
        column.show();
    }
};

}  // namespace

TEST(TourOverlayHostTest, TheHighlightFollowsItsAnchor) {
    Fixture f;
    f.tour = {true, "library.list"};
    f.host->refresh();
    EXPECT_EQ(f.host->highlightRect(), QRect(40, 30, 120, 60));
    f.target->move(200, 150);
    EXPECT_EQ(f.host->highlightRect(), QRect(200, 150, 120, 60));
    f.column.resize(800, 500);
    EXPECT_EQ(f.host->geometry(), QRect(0, 0, 800, 500));
}

TEST(TourOverlayHostTest, AStepWhoseAnchorIsNotShownHasNoHighlight) {
    Fixture f;
    f.tour = {true, "shows.grid"};
    f.host->refresh();
    EXPECT_FALSE(f.host->highlightRect());
    f.tour = {true, "library.list"};
    f.host->refresh();
    f.target->hide();
    EXPECT_FALSE(f.host->highlightRect());
}

TEST(TourOverlayHostTest, ClicksPassThroughWhileTheTourIsNotRunning) {
    Fixture f;
    EXPECT_TRUE(f.host->testAttribute(Qt::WA_TransparentForMouseEvents));
    f.tour = {true, std::nullopt};
    f.host->refresh();
    EXPECT_FALSE(f.host->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(TourOverlayHostTest, EachStartRequestLogsAndAsksForTheFork) {
    Fixture f;
    const std::size_t before = quillary::ui::testing::loggedLines("Tour").size();
    f.center.post(startTourNotification);
    f.center.post(startTourNotification);
    f.center.post(showWizardNotification);
    EXPECT_EQ(f.forks, 2);
    EXPECT_EQ(quillary::ui::testing::loggedLines("Tour").size() - before, 2u);
    EXPECT_EQ(quillary::ui::testing::loggedLines("Tour").back(), "Tour: fork requested");
}

TEST(TourOverlayHostTest, TheWindowOpensTheTourForkOnAStartRequest) {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    AppShell shell{defaults};
    AppNotificationCenter::shared().post(startTourNotification);
    EXPECT_TRUE(shell.state().showTourFork);
}
