#include "Quillary/App/MainWindow.hpp"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "Quillary/App/AppMenus.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Navigation/ShellSidebar.hpp"
#include "tests/TestSupport/TempDir.hpp"

using quillary::app::MainWindow;
using quillary::app::MenuCommand;
using quillary::ui::ShellState;
using quillary::ui::SidebarItem;

namespace {

struct Fixture {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    bool runInBackground = true;
    int quits = 0;
    MainWindow window{defaults, [this] { return runInBackground; }, [this] { ++quits; }};
};

TEST(MainWindowTest, ClosingHidesTheWindowWhileRunningInTheBackground) {
    Fixture f;
    f.window.show();
    EXPECT_FALSE(f.window.close());
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_FALSE(f.window.focusedMenuState());
    f.window.menus().updateEnabling();
    EXPECT_FALSE(f.window.menus().action(MenuCommand::start)->isEnabled());
    f.window.show();
    f.runInBackground = false;
    EXPECT_TRUE(f.window.close());
}

TEST(MainWindowTest, MenuItemsReachTheShellThroughTheNotificationCentre) {
    Fixture f;
    f.window.show();
    f.window.menus().updateEnabling();
    EXPECT_TRUE(f.window.menus().action(MenuCommand::start)->isEnabled());
    EXPECT_FALSE(f.window.menus().action(MenuCommand::stop)->isEnabled());
    quillary::app::AppMenus::navigate("Settings");
    EXPECT_EQ(f.window.shell().state().selectedItem, SidebarItem::settings);
    quillary::ui::AppNotificationCenter::shared().post("quillary.openAddSource", {{"source", "menu"}});
    EXPECT_EQ(f.window.shell().state().selectedItem, SidebarItem::add);
    quillary::ui::AppNotificationCenter::shared().post("quillary.toggleMode", {});
    EXPECT_EQ(f.window.shell().appMode().mode(), quillary::ui::AppMode::power);
    EXPECT_EQ(f.window.shell().state().navHistory, (std::vector{SidebarItem::library, SidebarItem::settings}));
}

TEST(MainWindowTest, GoMenuListsTheDefaultQuickNavigationWithDigits) {
    Fixture f;
    QStringList shortcuts;
    for (QAction* action : f.window.menus().goMenu()->actions()) {
        const QString shortcut = action->shortcut().toString();
        if (shortcut.size() == 6 && shortcut.back().isDigit()) shortcuts << shortcut;
    }
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6"}));
}

TEST(AppShellTest, OverlaysAreRaisedInTheirStackingOrder) {
    Fixture f;
    quillary::ui::AppShell& shell = f.window.shell();
    shell.state().showWizard = true;
    shell.state().showAbout = true;
    shell.state().showTourFork = true;
    shell.refresh();
    const std::vector<QWidget*> overlays = shell.overlayWidgets();
    ASSERT_EQ(overlays.size(), 3u);
    const QObjectList children = shell.children();
    auto position = [&](QWidget* w) { return children.indexOf(w); };
    EXPECT_LT(position(overlays[0]), position(overlays[1]));
    EXPECT_LT(position(overlays[1]), position(overlays[2]));
    shell.state().showAbout = false;
    shell.state().showTourFork = false;
    shell.state().showWizard = false;
    shell.refresh();
    EXPECT_TRUE(shell.overlayWidgets().empty());
}

TEST(AppShellTest, ABackdropClickClosesOnlyTheCardItBelongsTo) {
    Fixture f;
    f.window.resize(1000, 700);
    f.window.show();
    quillary::ui::AppShell& shell = f.window.shell();
    shell.state().showAbout = true;
    shell.state().showRepairTool = true;
    shell.refresh();
    ASSERT_EQ(shell.overlayWidgets().size(), 2u);
    QTest::mouseClick(shell.overlayWidgets().back(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(shell.state().showRepairTool);
    EXPECT_TRUE(shell.state().showAbout);
    EXPECT_EQ(shell.overlayWidgets().size(), 1u);
}

TEST(AppShellTest, SidebarTakesTheMeasuredWidthAndClicksSelect) {
    Fixture f;
    f.window.show();
    quillary::ui::AppShell& shell = f.window.shell();
    EXPECT_EQ(shell.sidebar()->width(), int(shell.state().measuredSidebarWidth));
    EXPECT_GE(shell.sidebar()->width(), 170);
    EXPECT_LE(shell.sidebar()->width(), 360);
    emit shell.sidebar()->itemClicked(SidebarItem::queue);
    EXPECT_EQ(shell.state().selectedItem, SidebarItem::queue);
    EXPECT_EQ(f.defaults.stringValue("lastUsedTab"), "Queue");
}

}  // namespace
