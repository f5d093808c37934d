#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"

#include <memory>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteResults.hpp"
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteRow.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

using namespace quillary;
using namespace quillary::ui;
using Row = CommandPaletteSheet::PaletteRow;

namespace {

// The palette with every host action recorded, and the notifications and
// "next turn" posts it makes.
class CommandPaletteTest : public quillary::ui::testing::LiveDataTest {
protected:

    std::unique_ptr<CommandPaletteSheet> makeSheet(const LiveDataLoader* liveData = nullptr) {
        auto record = [this](std::string call) { return [this, call] { calls.push_back(call); }; };
        auto sheet = std::make_unique<CommandPaletteSheet>(
            [this](bool shown) {
                presented = shown;
                calls.push_back(shown ? "present" : "close");
            },
            liveData, [this](const std::string& tab) { calls.push_back("navigate " + tab); },
            [this](const std::string& kind) { calls.push_back("addSource " + kind); }, record("openOneOff"),
            record("refreshAll"), record("toggleMode"), record("checkForUpdates"));
        sheet->show();
        return sheet;
    }

    static std::vector<std::string> ids(const std::vector<Row>& rows) {
        std::vector<std::string> out;
        for (const Row& row : rows) out.push_back(row.id);
        return out;
    }

    void loadShows(LiveDataLoader& hub) {
        bool done = false;
        hub.load([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    std::vector<std::pair<QString, QVariantMap>> postedNamed(const QString& name) const {
        std::vector<std::pair<QString, QVariantMap>> found;
        for (const auto& posted : notifications) {
            if (posted.first == name) found.push_back(posted);
        }
        return found;
    }

    std::vector<std::string> calls;
    bool presented = true;
};

const std::vector<std::string> kNavigationIds{"nav.shows",         "nav.add",     "nav.queue",
                                              "nav.notifications", "nav.library", "nav.watchlist"};
const std::vector<std::string> kActionIds{"action.addPodcast",  "action.addYouTube",      "action.addInstagram",
                                          "action.importLocal", "action.oneOff",          "action.refreshAll",
                                          "action.checkForUpdates", "action.toggleMode", "action.settings",
                                          "action.help"};

}  // namespace

TEST_F(CommandPaletteTest, HasSixteenCommandsEachWithItsHostAction) {
    auto sheet = makeSheet();
    std::vector<std::string> expectedIds = kNavigationIds;
    expectedIds.insert(expectedIds.end(), kActionIds.begin(), kActionIds.end());
    std::vector<std::string> gotIds;
    for (const CommandPaletteEntry& entry : sheet->entries()) gotIds.push_back(entry.id);
    EXPECT_EQ(gotIds, expectedIds);
    std::vector<std::string> keys;
    for (const auto& [key, action] : sheet->actions()) keys.push_back(key);
    std::sort(expectedIds.begin(), expectedIds.end());
    EXPECT_EQ(keys, expectedIds);

    const std::vector<std::pair<std::string, std::string>> effects{
        {"nav.shows", "navigate Shows"},
        {"nav.add", "navigate Add"},
        {"nav.queue", "navigate Queue"},
        {"nav.notifications", "navigate Notifications"},
        {"nav.library", "navigate Library"},
        {"nav.watchlist", "navigate Keyword Watchlist"},
        {"action.addPodcast", "addSource podcast"},
        {"action.addYouTube", "addSource youtube"},
        {"action.addInstagram", "addSource instagram"},
        {"action.importLocal", "navigate Add"},
        {"action.oneOff", "openOneOff"},
        {"action.refreshAll", "refreshAll"},
        {"action.checkForUpdates", "checkForUpdates"},
        {"action.toggleMode", "toggleMode"},
        {"action.settings", "navigate Settings"},
        {"action.help", "navigate Help"},
    };
    for (const auto& [id, effect] : effects) {
        calls.clear();
        sheet->actions().at(id)();
        EXPECT_EQ(calls, std::vector<std::string>{effect}) << id;
    }
}

TEST_F(CommandPaletteTest, NavigationTitlesUseTheTabLabelsAndUpdatesKeepANeutralWord) {
    auto sheet = makeSheet();
    std::map<std::string, CommandPaletteEntry> byId;
    for (const CommandPaletteEntry& entry : sheet->entries()) byId.emplace(entry.id, entry);
    EXPECT_EQ(byId["nav.watchlist"].title, "Go to Watchlist");
    EXPECT_EQ(byId["nav.notifications"].title, "Go to Status");
    EXPECT_EQ(byId["nav.shows"].systemImage, "mic");
    EXPECT_EQ(byId["nav.shows"].group, "Navigate");
    EXPECT_EQ(byId["action.checkForUpdates"].keywords, "update upgrade version app updates newer release");
    EXPECT_EQ(byId["action.refreshAll"].keywords, "update refresh feeds poll new episodes sync check");
}

TEST_F(CommandPaletteTest, LeftOutTheUpdateCheckRunsTheBridgesCheck) {
    int checks = 0;
    auto saved = UpdaterSettingsBridge::shared().onCheckNow;
    UpdaterSettingsBridge::shared().onCheckNow = [&] { ++checks; };
    CommandPaletteSheet sheet([](bool) {}, nullptr, [](const std::string&) {}, [](const std::string&) {}, [] {}, [] {},
                              [] {});
    sheet.actions().at("action.checkForUpdates")();
    UpdaterSettingsBridge::shared().onCheckNow = saved;
    EXPECT_EQ(checks, 1);
}

TEST_F(CommandPaletteTest, ABlankQueryListsTheCommandsInFourSections) {
    auto sheet = makeSheet();
    for (const QString& query : {QString(), QString("  \n ")}) {
        sheet->setQuery(query);
        EXPECT_EQ(sheet->filteredRows().size(), 16u);
        const auto sections = sheet->groupedFiltered();
        std::vector<std::tuple<std::string, std::string, std::size_t, bool>> shape;
        for (const auto& section : sections) {
            shape.emplace_back(section.group, section.subGroup.value_or(""), section.entries.size(),
                               section.isFirstInTopGroup);
        }
        const std::vector<std::tuple<std::string, std::string, std::size_t, bool>> expected{
            {"Commands", "Navigate", 6, true},
            {"Commands", "Add", 5, false},
            {"Commands", "Actions", 3, false},
            {"Commands", "Open", 2, false}};
        EXPECT_EQ(shape, expected);
    }
    sheet->setQuery("");
    EXPECT_EQ(sheet->results()->headers().mid(0, 2), QStringList({"COMMANDS", "NAVIGATE"}));
}

TEST_F(CommandPaletteTest, QueriesMatchCommandsAndSettingsSections) {
    auto sheet = makeSheet();
    struct Case {
        QString query;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases{
        {"  rss  ", {"setting.Podcasts"}},
        // Words in any order, each anywhere in the search text.
        {"power battery", {"setting.Automation status", "setting.Battery"}},
        // Inside longer words ("model"), listed in index order.
        {"mode",
         {"cmd.action.toggleMode", "setting.Transcription", "setting.Automation status", "setting.Mode & performance",
          "setting.Battery", "setting.Command-line tool"}},
        {"zzqx", {}},
    };
    for (const Case& c : cases) {
        sheet->setQuery(c.query);
        EXPECT_EQ(ids(sheet->filteredRows()), c.ids) << c.query.toStdString();
    }
    sheet->setQuery("zzqx");
    EXPECT_TRUE(sheet->groupedFiltered().empty());
    EXPECT_TRUE(sheet->emptyText()->isVisible());
}

TEST_F(CommandPaletteTest, SettingsRowsAreCappedAtFiveButCommandsNeverAre) {
    auto sheet = makeSheet();
    sheet->setQuery("o");
    std::vector<std::string> settings;
    std::size_t commands = 0;
    for (const Row& row : sheet->filteredRows()) {
        if (row.kind() == Row::Kind::setting) settings.push_back(row.title);
        if (row.kind() == Row::Kind::command) ++commands;
    }
    EXPECT_EQ(settings,
              (std::vector<std::string>{"Podcasts", "YouTube", "Instagram", "Transcription", "Output & Library"}));
    EXPECT_GT(commands, 5u);
    sheet->setQuery("rss");
    const Row podcasts = sheet->filteredRows().at(0);
    EXPECT_EQ(podcasts.subtitle, "Get content in");
    EXPECT_EQ(podcasts.systemImage, "antenna.radiowaves.left.and.right");
    EXPECT_EQ(podcasts.topGroup, "Settings");
    EXPECT_FALSE(podcasts.subGroup);
}

TEST_F(CommandPaletteTest, ShowsAndTranscriptsComeFromTheLiveDataIgnoringDiacritics) {
    follow({show("resume-hour", "Résumé Hour"), show("tech", "Tech Talk", "youtube")});
    addEpisodes({episode("g1", "resume-hour", "done"), episode("g2", "gone-show", "done"),
                 episode("g3", "tech", "pending")});
    LiveDataLoader hub;
    loadShows(hub);
    auto sheet = makeSheet(&hub);

    sheet->setQuery("resume");
    ASSERT_EQ(sheet->showRows().size(), 1u);
    const Row found = sheet->filteredRows().at(0);
    EXPECT_EQ(found.id, "show." + sheet->showRows()[0].id);
    EXPECT_EQ(found.title, "Résumé Hour");
    EXPECT_EQ(found.subtitle, "RSS");
    EXPECT_EQ(found.systemImage, "mic");

    sheet->setQuery("title g");
    std::vector<std::pair<std::string, std::string>> transcripts;
    for (const Row& row : sheet->filteredRows()) {
        if (row.kind() == Row::Kind::transcript) transcripts.emplace_back(row.id, row.subtitle);
    }
    const std::vector<std::pair<std::string, std::string>> expected{{"transcript.g1", "Résumé Hour"},
                                                                    {"transcript.g2", "gone-show"}};
    EXPECT_EQ(transcripts, expected);

    // Commands compare accents: "Sèttings" is not the command "Settings".
    sheet->setQuery("Sèttings");
    for (const Row& row : sheet->filteredRows()) EXPECT_NE(row.kind(), Row::Kind::command) << row.id;
}

TEST_F(CommandPaletteTest, ArrowKeysStopAtBothEndsAndTypingReturnsToTheFirstRow) {
    auto sheet = makeSheet();
    QLineEdit* field = sheet->searchField();
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(sheet->selectedIndex(), 0);
    for (int i = 0; i < 20; ++i) QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(sheet->selectedIndex(), 15);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(sheet->selectedIndex(), 15);
    QTest::keyClicks(field, "o");
    EXPECT_EQ(sheet->selectedIndex(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CommandPaletteTest, ReturnRunsTheHighlightedCommandAfterClosing) {
    auto sheet = makeSheet();
    QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "navigate Queue"}));
    EXPECT_EQ(logged("CommandPalette", "Command palette entry executed").size(), 1u);
    EXPECT_EQ(context(logged("CommandPalette", "Command palette entry executed").at(0), "id"), "nav.queue");
}

TEST_F(CommandPaletteTest, ClickingTheThirdRowRunsItAtOnce) {
    auto sheet = makeSheet();
    CommandPaletteRow* third = sheet->results()->row(2);
    ASSERT_NE(third, nullptr);
    QTest::mouseClick(third, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "navigate Queue"}));
}

TEST_F(CommandPaletteTest, EachRowIsOneButtonNamedByItsTitleAndSubtitle) {
    auto sheet = makeSheet();
    sheet->setQuery("your data");
    std::vector<std::pair<QAccessible::Role, QString>> spoken;
    for (int index = 0; index < sheet->results()->rowCount(); ++index) {
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(sheet->results()->row(index));
        ASSERT_NE(row, nullptr);
        spoken.emplace_back(row->role(), row->text(QAccessible::Name));
    }
    const std::vector<std::pair<QAccessible::Role, QString>> expected{{QAccessible::Button, "Your data, Privacy & data"}};
    EXPECT_EQ(spoken, expected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->searchField())->text(QAccessible::Name),
              "Command palette search");
}

TEST_F(CommandPaletteTest, TheListGlidesToCentreTheHighlightedRow) {
    auto sheet = makeSheet();
    QScrollBar* bar = sheet->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the sixteen commands overflow the list";
    const int viewport = sheet->scrollArea()->viewport()->height();
    auto centreOf = [&](int index) { return sheet->results()->rowRect(index).center().y() - bar->value(); };

    for (int i = 0; i < 8; ++i) QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    EXPECT_EQ(sheet->scrollAnimation().duration(), 120);
    EXPECT_EQ(sheet->scrollAnimation().easingCurve().type(), QEasingCurve::BezierSpline);
    ASSERT_TRUE(waitFor([&] { return sheet->scrollAnimation().state() == QAbstractAnimation::Stopped; }));
    EXPECT_NEAR(centreOf(8), viewport / 2, 1);

    // At the ends the list stops at its edge rather than centring.
    for (int i = 0; i < 8; ++i) QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return sheet->scrollAnimation().state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClicks(sheet->searchField(), "o");
    ASSERT_TRUE(waitFor([&] { return sheet->scrollAnimation().state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(CommandPaletteTest, ReturnWithNothingListedAndEscapeOnlyClose) {
    auto sheet = makeSheet();
    QTest::keyClicks(sheet->searchField(), "zzqx");
    QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    sheet->setQuery("");
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "close"}));
    EXPECT_TRUE(logged("CommandPalette", "Command palette entry executed").empty());
    EXPECT_FALSE(presented);
}

TEST_F(CommandPaletteTest, SettingsRowsOpenTheirSectionOnTheNextTurn) {
    struct Case {
        QString query;
        QVariantMap expected;
    };
    const std::vector<Case> cases{
        {"your data", {{"intent", "privacy"}, {"anchor", "settings.privacy"}}},
        {"unplug", {{"intent", "autopilot"}}},
    };
    for (const Case& c : cases) {
        calls.clear();
        notifications.clear();
        auto sheet = makeSheet();
        sheet->setQuery(c.query);
        ASSERT_EQ(sheet->filteredRows().at(0).kind(), Row::Kind::setting);
        sheet->runSelected();
        EXPECT_EQ(calls, (std::vector<std::string>{"close", "navigate Settings"}));
        EXPECT_TRUE(postedNamed("quillary.openSettingsSection").empty()) << "posted before the tab switch settled";
        ASSERT_TRUE(waitFor([&] { return !postedNamed("quillary.openSettingsSection").empty(); }));
        const auto posted = postedNamed("quillary.openSettingsSection");
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].second, c.expected);
    }
    const auto lines = logged("CommandPalette", "Command palette: navigate to Settings result");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(context(lines[1], "title"), "Battery");
    EXPECT_EQ(context(lines[1], "intent"), "autopilot");
}

TEST_F(CommandPaletteTest, ShowAndTranscriptRowsRouteThroughTheirNotifications) {
    follow({show("tech", "Tech Talk")});
    addEpisodes({episode("g1", "tech", "done")});
    LiveDataLoader hub;
    loadShows(hub);

    auto sheet = makeSheet(&hub);
    sheet->setQuery("tech talk");
    ASSERT_EQ(sheet->filteredRows().at(0).kind(), Row::Kind::show);
    sheet->runSelected();
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "navigate Shows"}));
    EXPECT_TRUE(postedNamed("quillary.selectShow").empty());
    ASSERT_TRUE(waitFor([&] { return !postedNamed("quillary.selectShow").empty(); }));
    ASSERT_EQ(postedNamed("quillary.selectShow").size(), 1u);
    EXPECT_EQ(postedNamed("quillary.selectShow")[0].second, (QVariantMap{{"slug", "tech"}}));

    calls.clear();
    sheet = makeSheet(&hub);
    sheet->setQuery("title g1");
    ASSERT_EQ(sheet->filteredRows().at(0).kind(), Row::Kind::transcript);
    sheet->runSelected();
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    ASSERT_EQ(postedNamed("quillary.showLibraryTranscript").size(), 1u);
    EXPECT_EQ(postedNamed("quillary.showLibraryTranscript")[0].second, (QVariantMap{{"guid", "g1"}}));
}

TEST_F(CommandPaletteTest, DrawsTheHighlightedRowAndAPictureForAPerson) {
    auto sheet = makeSheet();
    sheet->setQuery("mode");
    QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    const QImage picture = sheet->grab().toImage();
    const QRect selected = sheet->results()->rowRect(1).translated(sheet->results()->mapTo(sheet.get(), QPoint()));
    const QRect other = sheet->results()->rowRect(2).translated(sheet->results()->mapTo(sheet.get(), QPoint()));
    // Sampled just inside each row's leading edge, clear of icon and text.
    const QColor background = picture.pixelColor(2, selected.center().y());
    EXPECT_EQ(picture.pixelColor(other.left() + 3, other.center().y()), background);
    EXPECT_NE(picture.pixelColor(selected.left() + 3, selected.center().y()), background);
    std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
    picture.save(QString::fromStdString((std::filesystem::path(QUILLARY_UI_SNAPSHOT_DIR) / "command-palette.png").string()));
}
