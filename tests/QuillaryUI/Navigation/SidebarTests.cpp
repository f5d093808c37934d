#include "QuillaryUI/Navigation/ShellSidebar.hpp"

#include <filesystem>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Navigation/SidebarBadgeView.hpp"
#include "QuillaryUI/Navigation/SidebarItemRow.hpp"
#include "QuillaryUI/Navigation/SidebarSizingProbe.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

using namespace quillary::ui;

namespace {

std::vector<QString> rowTooltips(const ShellSidebar& sidebar) {
    std::vector<QString> tips;
    for (SidebarItem item : sidebar.rows()) tips.push_back(sidebar.rowWidget(item)->toolTip());
    return tips;
}

}  // namespace

TEST(SidebarTest, ListsTheSixTabsThenSettingsAndHelp) {
    ShellSidebar sidebar({});
    const std::vector<SidebarItem> expected{SidebarItem::shows,         SidebarItem::add,     SidebarItem::queue,
                                            SidebarItem::notifications, SidebarItem::library, SidebarItem::watchlist,
                                            SidebarItem::settings,      SidebarItem::help};
    EXPECT_EQ(sidebar.rows(), expected);
    EXPECT_EQ(sidebar.rowWidget(SidebarItem::notifications)->accessibleName(), "Status");
}

TEST(SidebarTest, TooltipsNameTheQuickNavigationShortcutOfEachRow) {
    struct Case {
        std::optional<std::string> stored;
        bool hints;
        std::vector<QString> tips;
    };
    const std::vector<Case> cases{
        {std::nullopt, true,
         {"Shows (Ctrl+1)", "Add (Ctrl+2)", "Queue (Ctrl+3)", "Status (Ctrl+4)", "Library (Ctrl+5)",
          "Watchlist (Ctrl+6)", "Settings (Ctrl+,)", "Help (F1)"}},
        // A stored list that leads with Settings moves the rows to 2 … 7;
        // the Settings button keeps its own shortcut.
        {R"(["Settings","Shows","Add","Queue","Notifications","Library","Keyword Watchlist"])", true,
         {"Shows (Ctrl+2)", "Add (Ctrl+3)", "Queue (Ctrl+4)", "Status (Ctrl+5)", "Library (Ctrl+6)",
          "Watchlist (Ctrl+7)", "Settings (Ctrl+,)", "Help (F1)"}},
        // An omitted tab has no number and so no tooltip.
        {R"(["Queue","Shows"])", true, {"Shows (Ctrl+2)", "", "Queue (Ctrl+1)", "", "", "", "Settings (Ctrl+,)", "Help (F1)"}},
        {std::nullopt, false, {"", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        ShellSidebar sidebar({}, [&] { return c.stored; });
        sidebar.setShowShortcutHints(c.hints);
        EXPECT_EQ(rowTooltips(sidebar), c.tips) << c.stored.value_or("(nothing stored)");
    }
}

TEST(SidebarTest, OnlyTheFirstNineStoredEntriesGetNumbers) {
    const std::string stored = R"(["Library","Keyword Watchlist","Shows","Queue","Add","Notifications","Help","Settings"])";
    EXPECT_EQ(SidebarItemRow::quickNavShortcut(SidebarItem::notifications, stored), 6);
    EXPECT_EQ(SidebarItemRow::quickNavShortcut(SidebarItem::settings, stored), 8);
    EXPECT_EQ(SidebarItemRow::quickNavShortcut(SidebarItem::help, R"(["Shows"])"), std::nullopt);
}

TEST(SidebarTest, BadgesDrawAndSpeakByKind) {
    struct Case {
        SidebarBadge badge;
        QString text;
        bool visible;
        QString spoken;
    };
    const std::vector<Case> cases{
        {SidebarBadge::counted(0), "", false, "Queue"},
        {SidebarBadge::counted(4), "4", true, "Queue, 4 unread"},
        {SidebarBadge::progressOf(2, 3), "2/3", true, "Queue, 2 of 3"},
        {SidebarBadge::pausedBadge(), "", true, "Queue, Paused"},
        {SidebarBadge::none(), "", false, "Queue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SidebarBadgeView::text(c.badge), c.text);
        EXPECT_EQ(SidebarBadgeView::isVisible(c.badge), c.visible) << c.spoken.toStdString();
        EXPECT_EQ(SidebarItemRow::accessibilityLabelText(SidebarItem::queue, c.badge), c.spoken);
    }
    EXPECT_EQ(SidebarBadgeView::size(SidebarBadge::pausedBadge()), QSizeF(18, 18));
    EXPECT_GT(SidebarBadgeView::size(SidebarBadge::counted(1234)).width(), 18);
    EXPECT_GE(SidebarBadgeView::size(SidebarBadge::counted(1)).width(), 18);
}

TEST(SidebarTest, HighlightsOnlyTheSelectedRowAndReportsEveryClick) {
    ShellSidebar sidebar({});
    sidebar.resize(240, 600);
    sidebar.show();
    auto selectedRows = [&] {
        std::vector<SidebarItem> selected;
        for (SidebarItem item : sidebar.rows()) {
            if (static_cast<SidebarRowButton*>(sidebar.rowWidget(item))->isSelected()) selected.push_back(item);
        }
        return selected;
    };
    sidebar.setSelected(std::nullopt);
    EXPECT_TRUE(selectedRows().empty());
    sidebar.setSelected(SidebarItem::help);
    EXPECT_EQ(selectedRows(), std::vector<SidebarItem>{SidebarItem::help});
    sidebar.setSelected(SidebarItem::queue);
    EXPECT_EQ(selectedRows(), std::vector<SidebarItem>{SidebarItem::queue});

    QSignalSpy clicks(&sidebar, &ShellSidebar::itemClicked);
    QTest::mouseClick(sidebar.rowWidget(SidebarItem::queue), Qt::LeftButton);
    QTest::mouseClick(sidebar.rowWidget(SidebarItem::queue), Qt::LeftButton);
    QTest::mouseClick(sidebar.rowWidget(SidebarItem::settings), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 3);
    EXPECT_EQ(clicks[1][0].value<SidebarItem>(), SidebarItem::queue);
    EXPECT_EQ(clicks[2][0].value<SidebarItem>(), SidebarItem::settings);
    // The sidebar shows what it is told, never what was clicked.
    EXPECT_EQ(selectedRows(), std::vector<SidebarItem>{SidebarItem::queue});
}

TEST(SidebarTest, TourAnchorsMarkTheRowsTheTourVisits) {
    ShellSidebar sidebar({});
    std::map<SidebarItem, QString> anchors;
    for (SidebarItem item : sidebar.rows()) {
        const QVariant anchor = sidebar.rowWidget(item)->property("tourAnchor");
        if (anchor.isValid()) anchors[item] = anchor.toString();
    }
    const std::map<SidebarItem, QString> expected{{SidebarItem::library, "sidebar.library"},
                                                  {SidebarItem::shows, "sidebar.shows"},
                                                  {SidebarItem::queue, "sidebar.queue"},
                                                  {SidebarItem::settings, "sidebar.settings"},
                                                  {SidebarItem::help, "sidebar.help"}};
    EXPECT_EQ(anchors, expected);
}

TEST(SidebarWidthTest, WideBadgesWidenTheColumnWithinItsLimit) {
    auto widthWith = [](SidebarBadge queueBadge) {
        return SidebarSizingProbe::width([&](SidebarItem item) {
            return item == SidebarItem::queue ? queueBadge : SidebarBadge::none();
        });
    };
    const double plain = widthWith(SidebarBadge::none());
    const double progress = widthWith(SidebarBadge::progressOf(12, 340));
    EXPECT_GT(progress, plain);
    EXPECT_GT(widthWith(SidebarBadge::counted(1234)), plain);
    EXPECT_GT(ShellState::sidebarWidthFor(progress), ShellState::sidebarWidthFor(plain));
    EXPECT_LE(ShellState::sidebarWidthFor(widthWith(SidebarBadge::progressOf(2'000'000'000, 2'100'000'000))), 360);
}

TEST(SidebarTest, PictureShowsTheSelectionAndTheBadges) {
    ShellSidebar sidebar([](SidebarItem item) {
        if (item == SidebarItem::queue) return SidebarBadge::progressOf(3, 10);
        if (item == SidebarItem::notifications) return SidebarBadge::counted(4);
        if (item == SidebarItem::watchlist) return SidebarBadge::pausedBadge();
        return SidebarBadge::none();
    });
    sidebar.setSelected(SidebarItem::library);
    sidebar.resize(224, 560);
    sidebar.show();
    const QImage picture = sidebar.grab().toImage();
    const QRect library = sidebar.rowRect(SidebarItem::library);
    const QRect shows = sidebar.rowRect(SidebarItem::shows);
    EXPECT_NE(picture.pixelColor(library.left() + 3, library.center().y()),
              picture.pixelColor(shows.left() + 3, shows.center().y()));
    // The count's pill in the accent at the row's trailing edge.
    const QRect status = sidebar.rowRect(SidebarItem::notifications);
    EXPECT_EQ(picture.pixelColor(status.right() - 10 - 3, status.center().y()), QColor(Zezud::accent()).toRgb());
    std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
    picture.save(QString::fromStdString((std::filesystem::path(QUILLARY_UI_SNAPSHOT_DIR) / "sidebar.png").string()));
}
