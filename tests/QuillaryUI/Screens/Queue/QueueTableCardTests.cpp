#include "QuillaryUI/Screens/Queue/QueueTableCard.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/Table/TableLayoutStore.hpp"
#include "QuillaryUI/Screens/Queue/QueueEtaSeconds.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableDelegate.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableModel.hpp"
#include "tests/QuillaryUI/Screens/Queue/RecordingQueueActions.hpp"

namespace quillary::ui {
namespace {

using testing::queueRow;

QueueItem row(const std::string& id, const std::string& show, const std::string& eta) {
    QueueItem item = queueRow(id);
    item.showTitle = show;
    item.eta = eta;
    return item;
}

std::vector<std::string> texts(QMenu* menu) {
    std::vector<std::string> found;
    for (QAction* action : menu->actions()) found.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return found;
}

TEST(QueueEtaSecondsTest, ReadsTheRunnersTexts) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"3m 40s", 220}, {"1h 18m", 4680}, {"45s", 45}, {"~20m", 1200}, {"10m 0s", 600},
        {"—", std::nullopt}, {"", std::nullopt}, {"3 m", std::nullopt}, {"5x", std::nullopt}, {"12", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(QueueEtaSeconds::parse(text), seconds) << text;
}

class QueueTableCardTest : public ::testing::Test {
protected:
    void SetUp() override { TableLayoutStore::save(QueueTableCard::layoutName, TableLayout{}); }

    std::unique_ptr<QueueTableCard> card(std::vector<QueueItem> items) {
        auto made = std::make_unique<QueueTableCard>(actions, std::move(items));
        made->resize(900, 400);
        made->show();
        return made;
    }
    static QPoint centreOf(QueueTableCard& table, int row) {
        return table.table()->visualRect(table.table()->model()->index(row, 1)).center();
    }
    static void clickHeader(QueueTableCard& table, int column) {
        QHeaderView* header = table.table()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
    static void clickDialog(QueueTableCard& table, const char* label) {
        for (QAbstractButton* button : table.confirmDialog()->buttons())
            if (button->text() == label) return button->click();
        ADD_FAILURE() << "no button " << label;
    }
    static std::optional<std::string> storedCustomization() {
        return TableLayoutStore::load(QueueTableCard::layoutName).customization;
    }

    testing::RecordingQueueActions actions;
};

TEST_F(QueueTableCardTest, EtaSortsBySecondsWithNoEstimateLast) {
    auto table = card({row("a", "Bravo", "10m 0s"), row("b", "alpha", "9m 5s"), row("c", "Alpha", "—"),
                       row("d", "Charlie", "45s"), row("e", "Delta", "1h 2m")});
    EXPECT_EQ(table->sortedRows(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    clickHeader(*table, QueueTableModel::eta);
    EXPECT_EQ(table->sortedRows(), (std::vector<std::string>{"d", "b", "a", "e", "c"}));
    clickHeader(*table, QueueTableModel::eta);
    EXPECT_EQ(table->sortedRows(), (std::vector<std::string>{"e", "a", "b", "d", "c"}));
    // Plain text: capitals before small letters.
    clickHeader(*table, QueueTableModel::show);
    EXPECT_EQ(table->sortedRows(), (std::vector<std::string>{"c", "a", "d", "e", "b"}));
    clickHeader(*table, QueueTableModel::status);
    clickHeader(*table, QueueTableModel::progress);
    EXPECT_EQ(table->sortedRows(), (std::vector<std::string>{"c", "a", "d", "e", "b"}));
    EXPECT_EQ(table->table()->horizontalHeader()->sortIndicatorSection(), int(QueueTableModel::show));
}

TEST_F(QueueTableCardTest, TheContextMenuWorksOnTheSelectionOrOnTheRowUnderThePointer) {
    auto table = card({queueRow("a"), queueRow("b"), queueRow("c"), queueRow("d")});
    table->setSelection({"a", "b", "c"});
    ASSERT_NE(table->selectionBar(), nullptr);
    const std::vector<std::string> onSelected = texts(table->contextMenuAt(centreOf(*table, 1)));
    EXPECT_EQ(onSelected, (std::vector<std::string>{"Transcribe Next", "Add to Up Next", "-", "Defer 3 episodes",
                                                    "Remove permanently…"}));
    QMenu* onOther = table->contextMenuAt(centreOf(*table, 3));
    EXPECT_EQ(texts(onOther), (std::vector<std::string>{"Transcribe Next", "Add to Up Next", "-", "Defer 1 episodes",
                                                        "Remove permanently…", "-", "Stop queue after this episode"}));
    onOther->actions().back()->trigger();
    EXPECT_EQ(table->selection(), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(texts(table->contextMenuAt(QPoint(5, 390))).empty());
    table->contextMenuAt(centreOf(*table, 0))->actions().at(3)->trigger();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"stopQueueAfter d", "removeFromQueue a,b,c"}));
    EXPECT_TRUE(table->selection().empty());
    EXPECT_EQ(table->selectionBar(), nullptr);
}

TEST_F(QueueTableCardTest, RemovingForGoodWaitsForTheConfirmation) {
    auto table = card({queueRow("a"), queueRow("b"), queueRow("c")});
    table->setSelection({"a", "b"});
    table->contextMenuAt(centreOf(*table, 0))->actions().at(4)->trigger();
    ASSERT_NE(table->confirmDialog(), nullptr);
    EXPECT_EQ(table->confirmDialog()->text().toStdString(), "Remove 2 episodes permanently from the queue?");
    EXPECT_TRUE(actions.calls.empty());
    clickDialog(*table, "Cancel");
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_EQ(table->selection(), (std::set<std::string>{"a", "b"}));
    table->contextMenuAt(centreOf(*table, 2))->actions().at(4)->trigger();
    clickDialog(*table, "Remove permanently");
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"finalRemove c"}));
    EXPECT_EQ(table->selection(), (std::set<std::string>{"a", "b"}));
}

TEST_F(QueueTableCardTest, DeleteDefersTheSelectionAndNothingWithout) {
    auto table = card({queueRow("a"), queueRow("b")});
    table->table()->setFocus();
    QTest::keyClick(table->table(), Qt::Key_Delete);
    EXPECT_TRUE(actions.calls.empty());
    QTest::mouseClick(table->table()->viewport(), Qt::LeftButton, {}, centreOf(*table, 1));
    EXPECT_EQ(table->selection(), (std::set<std::string>{"b"}));
    QTest::keyClick(table->table(), Qt::Key_Delete);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"removeFromQueue b"}));
    EXPECT_TRUE(table->selection().empty());
}

TEST_F(QueueTableCardTest, AHiddenProgressColumnSurvivesARestart) {
    {
        auto table = card({queueRow("a")});
        QMenu* columns = table->columnsMenu();
        EXPECT_EQ(texts(columns), (std::vector<std::string>{"Show", "Status", "Progress", "ETA"}));
        columns->actions().at(2)->trigger();
        EXPECT_TRUE(table->isColumnHidden(QueueTableModel::progress));
        ASSERT_TRUE(QTest::qWaitFor([] { return storedCustomization().has_value(); }));
    }
    auto reopened = card({queueRow("a")});
    EXPECT_TRUE(reopened->isColumnHidden(QueueTableModel::progress));
    EXPECT_FALSE(reopened->isColumnHidden(QueueTableModel::title));
}

TEST_F(QueueTableCardTest, StoredLayoutsThatDoNotFitGiveTheDefaultColumns) {
    const char* stored[] = {
        "not json",
        R"({"columns":[{"id":"progress","visible":false}]})",
        R"({"columns":[{"id":"show"},{"id":"title"},{"id":"status"},{"id":"progress","visible":false},{"id":"nope"}]})",
    };
    for (const char* text : stored) {
        TableLayout layout;
        layout.customization = text;
        TableLayoutStore::save(QueueTableCard::layoutName, layout);
        auto table = card({});
        EXPECT_FALSE(table->isColumnHidden(QueueTableModel::progress)) << text;
        EXPECT_EQ(table->table()->horizontalHeader()->logicalIndex(0), int(QueueTableModel::show)) << text;
    }
}

TEST_F(QueueTableCardTest, MovedColumnsAndTitleThatCannotHideRoundTrip) {
    auto table = card({});
    ASSERT_TRUE(table->applyCustomization(R"({"columns":[{"id":"eta","width":90},{"id":"title","visible":false},)"
                                          R"({"id":"show"},{"id":"status"},{"id":"progress"}]})"));
    QHeaderView* header = table->table()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), int(QueueTableModel::eta));
    EXPECT_EQ(header->sectionSize(QueueTableModel::eta), 90);
    EXPECT_FALSE(table->isColumnHidden(QueueTableModel::title));
    auto copy = card({});
    ASSERT_TRUE(copy->applyCustomization(table->encodedCustomization()));
    EXPECT_EQ(copy->encodedCustomization(), table->encodedCustomization());
}

TEST_F(QueueTableCardTest, TitleTakesTheWidthTheOtherColumnsLeaveButNeverLessThanItsMinimum) {
    auto table = card({queueRow("a")});
    QHeaderView* header = table->table()->horizontalHeader();
    auto othersWidth = [&] {
        int others = 0;
        for (int column = 0; column < QueueTableModel::columnCount_; ++column)
            if (column != QueueTableModel::title && !header->isSectionHidden(column)) others += header->sectionSize(column);
        return others;
    };
    const int viewport = table->table()->viewport()->width();
    EXPECT_EQ(header->sectionSize(QueueTableModel::title), viewport - othersWidth());
    table->columnsMenu()->actions().at(2)->trigger();  // hides Progress
    EXPECT_EQ(header->sectionSize(QueueTableModel::title), viewport - othersWidth());
    table->resize(400, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->table()->viewport()->width() <= 400; }));
    EXPECT_EQ(header->sectionSize(QueueTableModel::title), QueueTableModel::spec(QueueTableModel::title).minimumWidth);
}

TEST_F(QueueTableCardTest, TheRowUnderThePointerIsTintedUnlessSelected) {
    auto table = card({queueRow("a"), queueRow("b"), queueRow("c")});
    QWidget* viewport = table->table()->viewport();
    auto* delegate = static_cast<QueueTableDelegate*>(table->table()->itemDelegate());
    auto move = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // A blank spot at the end of the Title cell.
    auto background = [&](int row) {
        const QRect cell = table->table()->visualRect(table->table()->model()->index(row, QueueTableModel::title));
        return viewport->grab().toImage().pixelColor(cell.right() - 4, cell.center().y());
    };
    const QColor plain = background(1);
    move(centreOf(*table, 1));
    EXPECT_EQ(delegate->hoveredRow(), 1);
    EXPECT_NE(background(1), plain);
    EXPECT_EQ(background(0), plain);
    table->setSelection({"b"});
    const QColor selectedUnderPointer = background(1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(delegate->hoveredRow(), -1);
    EXPECT_EQ(background(1), selectedUnderPointer);  // the selection's fill, no tint over it
    table->setSelection({});
    EXPECT_EQ(background(1), plain);
}

}  // namespace
}  // namespace quillary::ui
