#include "QuillaryUI/Screens/Queue/UpNextList.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <memory>
#include <gtest/gtest.h>

#include "tests/QuillaryUI/Screens/Queue/RecordingQueueActions.hpp"

namespace quillary::ui {
namespace {

using testing::queueRow;

TEST(UpNextListTest, MoveRule) {
    const std::vector<std::string> abcd{"A", "B", "C", "D"};
    const struct {
        std::set<std::size_t> sources;
        std::size_t destination;
        std::vector<std::string> expected;
    } cases[] = {
        {{0}, 3, {"B", "C", "A", "D"}},
        {{3}, 0, {"D", "A", "B", "C"}},
        {{0, 2}, 4, {"B", "D", "A", "C"}},
        {{1}, 1, {"A", "B", "C", "D"}},
        {{1}, 2, {"A", "B", "C", "D"}},
        {{1, 2}, 0, {"B", "C", "A", "D"}},
    };
    for (const auto& c : cases) EXPECT_EQ(UpNextList::movedOrder(abcd, c.sources, c.destination), c.expected);
}

class UpNextListWidgetTest : public ::testing::Test {
protected:
    UpNextListWidgetTest() : list(actions, {queueRow("A"), queueRow("B"), queueRow("C"), queueRow("D")}) {
        list.resize(400, 240);
        list.show();
    }
    // A drag of the selected rows, let go over the top quarter of the row at
    // `row`, so the moved rows land before it.
    void dropBefore(int row) {
        const QRect target = list.visualRect(list.model()->index(row, 0));
        const QPointF at(target.center().x(), target.top() + target.height() / 4.0);
        std::unique_ptr<QMimeData> data(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &drop);
    }

    testing::RecordingQueueActions actions;
    UpNextList list;
};

TEST_F(UpNextListWidgetTest, DraggingAToPositionThreeSendsTheWholeNewOrderOnce) {
    list.setCurrentRow(0);
    dropBefore(3);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"reorderUpNext B,C,A,D"}));
    // The list shows the stored order only once the screen hands it over.
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toString().toStdString(), "A");
}

TEST_F(UpNextListWidgetTest, TheMenuActsOnItsOwnRowAlone) {
    list.setCurrentRow(0);
    list.contextMenuFor(3)->actions().at(0)->trigger();
    list.contextMenuFor(1)->actions().at(1)->trigger();
    EXPECT_EQ(list.contextMenuFor(0)->actions().at(0)->text().toStdString(), "Move to bottom");
    EXPECT_EQ(list.contextMenuFor(0)->actions().at(1)->text().toStdString(), "Remove from Up Next");
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"addToUpNext D", "removeFromUpNext B"}));
}

TEST(UpNextListHeightTest, BetweenEightyAndTwoHundredFortyPoints) {
    testing::RecordingQueueActions actions;
    UpNextList one(actions, {queueRow("A")});
    std::vector<QueueItem> many;
    for (int i = 0; i < 20; ++i) many.push_back(queueRow("R" + std::to_string(i)));
    UpNextList twenty(actions, many);
    EXPECT_EQ(one.sizeHint().height(), 80);
    EXPECT_EQ(twenty.sizeHint().height(), 240);
    EXPECT_EQ(twenty.maximumHeight(), 240);
}

}  // namespace
}  // namespace quillary::ui
