#include "QuillaryUI/Navigation/DetailArea.hpp"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Navigation/ChromeExtensionHintBar.hpp"
#include "QuillaryUI/Navigation/PlaceholderScreen.hpp"
#include "QuillaryUI/Navigation/ShellSidebar.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary::ui;

namespace {

SidebarItem shownItem(QWidget* screen) { return static_cast<PlaceholderScreen*>(screen)->item(); }

struct ShellFixture {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    AppShell shell{defaults};
    ShellFixture() {
        shell.resize(1000, 700);
        shell.show();
    }
};

}  // namespace

TEST(DetailAreaTest, RebuildsOnlyForANewTabOrANewResetCounter) {
    std::vector<SidebarItem> built;
    DetailArea area([&](SidebarItem item) -> QWidget* {
        built.push_back(item);
        return new PlaceholderScreen(item);
    });
    area.show(std::nullopt, 0);
    EXPECT_EQ(shownItem(area.screen()), SidebarItem::library);
    QPointer<QWidget> first = area.screen();
    area.show(std::nullopt, 0);
    EXPECT_EQ(area.screen(), first);
    area.show(SidebarItem::library, 0);
    area.show(SidebarItem::library, 1);
    area.show(SidebarItem::library, 1);
    area.show(SidebarItem::notifications, 1);
    const std::vector<SidebarItem> expected{SidebarItem::library, SidebarItem::library, SidebarItem::library,
                                            SidebarItem::notifications};
    EXPECT_EQ(built, expected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST(DetailAreaTest, ReselectingATabInTheSidebarBuildsItsScreenAfresh) {
    ShellFixture f;
    emit f.shell.sidebar()->itemClicked(SidebarItem::shows);
    QPointer<QWidget> shows = f.shell.detailScreen();
    EXPECT_EQ(shownItem(shows), SidebarItem::shows);
    // A request to show the tab already shown keeps its screen.
    AppNotificationCenter::shared().post(navigateToTabNotification, {{"tab", "Shows"}});
    EXPECT_EQ(f.shell.detailScreen(), shows.data());
    emit f.shell.sidebar()->itemClicked(SidebarItem::shows);
    EXPECT_NE(f.shell.detailScreen(), shows.data());
    EXPECT_EQ(shownItem(f.shell.detailScreen()), SidebarItem::shows);
}

TEST(DetailAreaTest, TheExtensionHintShowsUnderAddUntilDismissed) {
    ShellFixture f;
    EXPECT_EQ(f.shell.extensionHintBar(), nullptr);
    emit f.shell.sidebar()->itemClicked(SidebarItem::add);
    auto* bar = static_cast<ChromeExtensionHintBar*>(f.shell.extensionHintBar());
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(f.shell.extensionHintBar(), nullptr);
    EXPECT_EQ(f.defaults.boolValue("quillary.ytExtensionHintDismissed"), true);
    emit f.shell.sidebar()->itemClicked(SidebarItem::add);
    EXPECT_EQ(f.shell.extensionHintBar(), nullptr);
}
