#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Components/ModalOverlay.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary::ui;

namespace {

// A window shell with the notifications posted while it lives.
struct Fixture {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    AppShell shell{defaults};
    std::vector<std::pair<QString, QVariantMap>> posted;
    QMetaObject::Connection connection = QObject::connect(
        &AppNotificationCenter::shared(), &AppNotificationCenter::posted,
        [this](const QString& name, const QVariantMap& info, const QVariant&) { posted.emplace_back(name, info); });

    Fixture() {
        shell.resize(1000, 700);
        shell.show();
    }
    ~Fixture() { QObject::disconnect(connection); }

    void open() { AppNotificationCenter::shared().post(openCommandPaletteNotification); }
    CommandPaletteSheet* sheet() const {
        auto* overlay = qobject_cast<ModalOverlay*>(shell.commandPaletteOverlay());
        return overlay ? qobject_cast<CommandPaletteSheet*>(overlay->content()) : nullptr;
    }
    void runCommand(const QString& query) {
        sheet()->setQuery(query);
        posted.clear();
        QTest::keyClick(sheet()->searchField(), Qt::Key_Return);
    }
};

}  // namespace

TEST(CommandPaletteHostTest, OpensOnceAsACardAboveTheWindow) {
    Fixture f;
    EXPECT_EQ(f.shell.commandPaletteOverlay(), nullptr);
    f.open();
    ASSERT_NE(f.sheet(), nullptr);
    QWidget* first = f.shell.commandPaletteOverlay();
    f.sheet()->setQuery("queue");
    f.open();
    EXPECT_EQ(f.shell.commandPaletteOverlay(), first);
    EXPECT_EQ(f.sheet()->query(), "queue");
    EXPECT_TRUE(f.shell.state().anyRootOverlayPresented());
}

TEST(CommandPaletteHostTest, CommandsBecomeTheShellsNotifications) {
    struct Case {
        QString query;
        QString name;
        QVariantMap userInfo;
    };
    const std::vector<Case> cases{
        {"Add Podcast", "quillary.openAddSource", {{"kind", "podcast"}, {"source", "palette"}}},
        {"Add YouTube Channel", "quillary.openAddSource", {{"kind", "youtube"}, {"source", "palette"}}},
        {"Import Local", "quillary.navigateToTab", {{"tab", "Add"}}},
        {"One-off", "quillary.openOneOff", {}},
        {"Refresh All Shows", "quillary.refreshAll", {}},
        {"Toggle Background", "quillary.toggleMode", {}},
        {"Go to Watchlist", "quillary.navigateToTab", {{"tab", "Keyword Watchlist"}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.open();
        f.runCommand(c.query);
        ASSERT_FALSE(f.posted.empty()) << c.query.toStdString();
        EXPECT_EQ(f.posted.front().first, c.name) << c.query.toStdString();
        EXPECT_EQ(f.posted.front().second, c.userInfo) << c.query.toStdString();
        EXPECT_FALSE(f.shell.state().showCommandPalette);
        EXPECT_EQ(f.shell.commandPaletteOverlay(), nullptr);
    }
}

TEST(CommandPaletteHostTest, NavigationReachesTheSidebarSelection) {
    Fixture f;
    f.open();
    f.runCommand("Go to Queue");
    EXPECT_EQ(f.shell.state().selectedItem, SidebarItem::queue);
}

TEST(CommandPaletteHostTest, TheUpdateCheckPostsNothing) {
    Fixture f;
    int checks = 0;
    auto saved = UpdaterSettingsBridge::shared().onCheckNow;
    UpdaterSettingsBridge::shared().onCheckNow = [&] { ++checks; };
    f.open();
    f.runCommand("Check for Updates");
    UpdaterSettingsBridge::shared().onCheckNow = saved;
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(f.posted.empty());
}

TEST(CommandPaletteHostTest, BackdropAndEscapeCloseWithoutRunning) {
    Fixture f;
    f.open();
    QTest::mouseClick(f.shell.commandPaletteOverlay(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f.shell.state().showCommandPalette);
    f.open();
    ASSERT_NE(f.sheet(), nullptr);
    EXPECT_TRUE(f.sheet()->query().isEmpty());
    f.posted.clear();
    QTest::keyClick(f.sheet()->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(f.shell.state().showCommandPalette);
    EXPECT_TRUE(f.posted.empty());
}
