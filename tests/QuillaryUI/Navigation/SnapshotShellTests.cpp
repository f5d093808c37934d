#include "QuillaryUI/Navigation/SnapshotShell.hpp"

#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryUI/Navigation/PlaceholderScreen.hpp"
#include "QuillaryUI/Navigation/ShellSidebar.hpp"
#include "QuillaryUI/Screens/Queue/QueueView.hpp"
#include "QuillaryUI/Snapshots.hpp"
#include "QuillaryUI/Theme/Material.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using namespace quillary::ui;

TEST(SnapshotShellTest, ShowsItsTabBesideAFixedSidebarWhateverIsClicked) {
    for (SidebarItem item : {SidebarItem::library, SidebarItem::add, SidebarItem::help}) {
        SnapshotShell shell(item);
        shell.resize(1200, 800);
        shell.show();
        EXPECT_EQ(shell.sidebar()->width(), 240);
        auto* screen = qobject_cast<PlaceholderScreen*>(shell.detailScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->item(), item);
        QTest::mouseClick(shell.sidebar()->rowWidget(SidebarItem::queue), Qt::LeftButton);
        EXPECT_EQ(shell.selectedItem(), item);
        EXPECT_EQ(shell.detailScreen(), screen);
    }
}

TEST(SnapshotShellTest, RenderingCreatesNoDataFolder) {
    testsupport::TempDir out;
    const std::filesystem::path dataFolder = Paths::userDataDirWithoutCreating();
    std::filesystem::remove_all(dataFolder);
    for (SidebarItem item : {SidebarItem::library, SidebarItem::queue}) {
        SnapshotShell shell(item);
        Snapshots::render(shell, true, out / "shell-dark.png");
        EXPECT_TRUE(std::filesystem::exists(out / "shell-dark.png"));
        EXPECT_FALSE(std::filesystem::exists(dataFolder));
    }
}

TEST(SnapshotShellTest, TheQueueTabShowsTheQueueScreenOverItsSample) {
    SnapshotShell shell(SidebarItem::queue);
    auto* screen = qobject_cast<QueueView*>(shell.detailScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->useLiveController());
    EXPECT_EQ(screen->resolvedItems().size(), QueueViewModel::sample()->items().size());
}

TEST(SnapshotShellTest, TheSidebarLiesOnTheUltraThinMaterialOverTheSideGlass) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSetting::shared().set(appearance);
        SnapshotShell shell(SidebarItem::library);
        shell.resize(1200, 800);
        shell.show();
        const QImage picture = shell.grab().toImage();
        const QColor glass = sourceOver(Zezud::glassSide(), Zezud::windowBG());
        QColor material = Material::ultraThin().over(glass);
        material.setAlphaF(0.6f);
        const QColor expected = sourceOver(material, glass);
        // In the gap between the tab list and the system buttons.
        const QColor seen = picture.pixelColor(120, 450);
        EXPECT_NEAR(seen.red(), expected.red(), 1) << int(appearance);
        EXPECT_NEAR(seen.green(), expected.green(), 1) << int(appearance);
        EXPECT_NEAR(seen.blue(), expected.blue(), 1) << int(appearance);
        EXPECT_NE(seen, glass.toRgb());
    }
    AppearanceSetting::shared().set(Appearance::light);
}
