#include "tests/QuillaryUI/Screens/Queue/QueueControllerFixture.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Navigation/ShellSidebar.hpp"
#include "QuillaryUI/Navigation/ShellToolbar.hpp"
#include "QuillaryUI/Screens/Queue/DeferredRow.hpp"
#include "QuillaryUI/Screens/Queue/DeferredSection.hpp"
#include "QuillaryUI/Screens/Queue/QueueControls.hpp"
#include "QuillaryUI/Screens/Queue/QueueTableCard.hpp"
#include "QuillaryUI/Screens/Queue/QueueTransportButton.hpp"
#include "QuillaryUI/Screens/Queue/QueueView.hpp"
#include "QuillaryUI/Screens/Queue/UpNextList.hpp"

namespace quillary::ui::testing {
namespace {

// The screen over a real controller and library: what the user does in it
// is stored, and what is stored comes back to it.
class QueueViewLiveTest : public QueueControllerTest {
protected:
    void TearDown() override {
        view.reset();
        platform::userdefaults::UserDefaults(Paths::userDefaultsURL()).setBool(DeferredSection::expandedKey, false);
    }
    QueueView& screen() {
        view = std::make_unique<QueueView>(*controller, nullptr);
        view->resize(1200, 800);
        view->show();
        return *view;
    }
    void dragFirstUpNextRowBefore(int row) {
        auto* list = view->findChild<UpNextList*>();
        list->setCurrentRow(0);
        const QRect target = list->visualRect(list->model()->index(row, 0));
        const QPoint at(target.center().x(), target.top() + target.height() / 4);
        std::unique_ptr<QMimeData> data(list->model()->mimeData(list->selectionModel()->selectedIndexes()));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
    }
    std::vector<std::string> upNextShown() {
        std::vector<std::string> shown;
        if (auto* list = view->findChild<UpNextList*>())
            for (const QueueItem& item : list->items()) shown.push_back(item.id);
        return shown;
    }

    std::unique_ptr<QueueView> view;
};

TEST_F(QueueViewLiveTest, ADragInUpNextIsStoredAndShown) {
    addPending({"a", "b", "c", "d", "e"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b", "c", "d", "e"}));
    queue.addToUpNext({"a", "b", "c", "d"});
    ASSERT_TRUE(waitFor([&] { return row("d").lane == QueueLane::upNext; }));
    screen();
    ASSERT_EQ(upNextShown(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(view->findChild<QueueTableCard*>()->sortedRows(), (std::vector<std::string>{"e"}));
    dragFirstUpNextRowBefore(3);
    ASSERT_TRUE(waitFor([&] { return upNextShown() == std::vector<std::string>{"b", "c", "a", "d"}; }));
    EXPECT_TRUE(showsItems({"b", "c", "a", "d", "e"}));
}

// The window draws the Queue tab's title and transport; they act on the
// queue and are drawn anew when the run state changes.
TEST_F(QueueViewLiveTest, TheWindowsTopBarCarriesTheQueueScreensControls) {
    addPending({"a"});
    make();
    ASSERT_TRUE(showsItems({"a"}));
    platform::userdefaults::UserDefaults defaults(dir / "shell-defaults.json");
    AppShell shell(defaults);
    shell.setQueueController(controller);
    shell.resize(1200, 800);
    shell.show();
    EXPECT_EQ(shell.toolbar()->title().toStdString(), "Library");
    EXPECT_EQ(shell.toolbar()->screenActions(), nullptr);

    emit shell.sidebar()->itemClicked(SidebarItem::queue);
    EXPECT_EQ(shell.toolbar()->title().toStdString(), "Queue");
    QPointer<QWidget> stopped = shell.toolbar()->screenActions();
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->isVisibleTo(shell.toolbar()));
    stopped->findChild<QueueControls*>()->startButton()->click();
    ASSERT_TRUE(waitFor([&] { return gate->held() == 1; }));
    ASSERT_TRUE(waitFor([&] { return shell.toolbar()->screenActions() != stopped.data(); }));
    auto* running = shell.toolbar()->screenActions()->findChild<QueueControls*>();
    EXPECT_FALSE(running->startButton()->isEnabled());

    emit shell.sidebar()->itemClicked(SidebarItem::shows);
    EXPECT_EQ(shell.toolbar()->title().toStdString(), "Shows");
    EXPECT_EQ(shell.toolbar()->screenActions(), nullptr);
}

TEST_F(QueueViewLiveTest, DeferredEpisodesLeaveForGoodOnlyAfterTheConfirmation) {
    addPending({"a", "b"});
    QueueController& queue = make();
    ASSERT_TRUE(showsItems({"a", "b"}));
    queue.removeFromQueue({"b"});
    ASSERT_TRUE(showsDeferred({"b"}));
    screen();
    auto* section = view->findChild<DeferredSection*>();
    ASSERT_NE(section, nullptr);
    section->setExpanded(true);
    section->findChild<DeferredRow*>()->contextMenu()->actions().back()->trigger();
    EXPECT_EQ(statusOf("b"), "deferred");
    for (QAbstractButton* button : section->confirmDialog()->buttons())
        if (button->text() == "Remove permanently") button->click();
    ASSERT_TRUE(waitFor([&] { return statusOf("b") == "skipped"; }));
    // The section goes with the last deferred episode.
    EXPECT_TRUE(waitFor([&] { return view->findChild<DeferredSection*>() == nullptr; }));
}

}  // namespace
}  // namespace quillary::ui::testing
