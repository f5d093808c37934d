#include "QuillaryUI/Navigation/AddSourceOverlays.hpp"

#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary::ui;
using Slot = AddSourceOverlays::Slot;

namespace {

struct Fixture {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    AppShell shell{defaults};
    Fixture() {
        shell.resize(1000, 700);
        shell.show();
    }
    AppShellAddSourceSheets::Flow& flow() { return shell.addSources().flow(); }
    AddSourceOverlays& overlays() { return shell.addSourceOverlays(); }
    int stackPosition(Slot slot) { return int(shell.children().indexOf(overlays().overlay(slot))); }
};

const std::vector<Slot> kSheets{Slot::podcast, Slot::youTube, Slot::instagram, Slot::oneOff, Slot::bulkImport};

}  // namespace

TEST(AddSourceOverlaysTest, CardsStackInSlotOrderWhateverOrderTheyOpenIn) {
    Fixture f;
    f.flow().showBulkImport = true;
    f.shell.refresh();
    f.flow().showAddRouter = true;
    f.flow().showAddYouTube = true;
    f.shell.refresh();
    ASSERT_NE(f.overlays().overlay(Slot::router), nullptr);
    EXPECT_LT(f.stackPosition(Slot::router), f.stackPosition(Slot::youTube));
    EXPECT_LT(f.stackPosition(Slot::youTube), f.stackPosition(Slot::bulkImport));
    EXPECT_EQ(f.overlays().overlay(Slot::podcast), nullptr);
}

TEST(AddSourceOverlaysTest, ABackdropClickClosesOnlyItsOwnCard) {
    Fixture f;
    f.flow().showAddPodcast = true;
    f.flow().showOneOff = true;
    f.flow().podcastPrefill = "history";
    f.flow().addSheetOpenedFromRouter = true;
    f.shell.refresh();
    QTest::mouseClick(f.overlays().overlay(Slot::oneOff), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f.flow().showOneOff);
    EXPECT_TRUE(f.flow().showAddPodcast);
    EXPECT_FALSE(f.flow().showAddRouter);
    EXPECT_EQ(f.flow().podcastPrefill, "history");
    EXPECT_TRUE(f.flow().addSheetOpenedFromRouter);
    EXPECT_EQ(f.overlays().overlay(Slot::oneOff), nullptr);
    EXPECT_NE(f.overlays().overlay(Slot::podcast), nullptr);
}

TEST(AddSourceOverlaysTest, SheetsOpenedFromTheRouterAllGetTheWayBack) {
    for (bool fromRouter : {false, true}) {
        Fixture f;
        f.flow().addSheetOpenedFromRouter = fromRouter;
        for (Slot slot : kSheets) AddSourceOverlays::flag(f.flow(), slot) = true;
        f.shell.refresh();
        for (Slot slot : kSheets) {
            EXPECT_EQ(f.overlays().hasBackAction(slot), fromRouter) << int(slot);
        }
    }
}
