#include "QuillaryUI/Screens/Queue/DeferredSection.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/TextButton.hpp"
#include "QuillaryUI/Screens/Queue/DeferredRow.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "tests/QuillaryUI/Screens/Queue/RecordingQueueActions.hpp"

namespace quillary::ui {
namespace {

using testing::queueRow;

class DeferredSectionTest : public ::testing::Test {
protected:
    void SetUp() override { section.setExpanded(true); }
    void TearDown() override { section.setExpanded(false); }

    DeferredRow* row(const std::string& id) {
        for (DeferredRow* found : section.findChildren<DeferredRow*>())
            if (found->item().id == id) return found;
        return nullptr;
    }
    void click(const std::string& id) { QTest::mouseClick(row(id), Qt::LeftButton, {}, QPoint(5, 5)); }
    QWidget* selectionBar() { return section.findChild<QWidget*>("selectionBar"); }
    QAbstractButton* barButton(const char* label) {
        for (QAbstractButton* button : selectionBar()->findChildren<QAbstractButton*>())
            if (button->text() == label) return button;
        return nullptr;
    }
    QAbstractButton* dialogButton(const char* label) {
        for (QAbstractButton* button : section.confirmDialog()->buttons())
            if (button->text() == label) return button;
        return nullptr;
    }
    std::set<std::string> selected(std::set<std::string> ids) { return ids; }

    testing::RecordingQueueActions actions;
    DeferredSection section{actions, {queueRow("A"), queueRow("B"), queueRow("C"), queueRow("D")}};
};

TEST_F(DeferredSectionTest, TheSelectionBarFollowsTheSelection) {
    EXPECT_EQ(selectionBar(), nullptr);
    click("A");
    ASSERT_NE(selectionBar(), nullptr);
    EXPECT_TRUE(row("A")->isSelected());
    click("A");
    EXPECT_EQ(selectionBar(), nullptr);
    EXPECT_TRUE(section.selection().empty());
}

TEST_F(DeferredSectionTest, FinalRemoveNeedsTheConfirmationAndCancelKeepsTheSelection) {
    for (const char* id : {"A", "B", "C"}) click(id);
    barButton("Remove permanently…")->click();
    ASSERT_NE(section.confirmDialog(), nullptr);
    EXPECT_EQ(section.confirmDialog()->text().toStdString(), "Remove 3 episodes permanently from the queue?");
    EXPECT_TRUE(actions.calls.empty());
    dialogButton("Cancel")->click();
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_TRUE(section.pendingFinalRemoveGuids().empty());
    EXPECT_EQ(section.selection(), selected({"A", "B", "C"}));
}

TEST_F(DeferredSectionTest, ConfirmingOneRowsRemovalDeselectsOnlyThatRow) {
    click("A");
    click("B");
    row("A")->contextMenu()->actions().back()->trigger();
    EXPECT_TRUE(actions.calls.empty());
    dialogButton("Remove permanently")->click();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"finalRemove A"}));
    EXPECT_EQ(section.selection(), selected({"B"}));
    EXPECT_TRUE(section.pendingFinalRemoveGuids().empty());
}

TEST_F(DeferredSectionTest, BatchActionsEmptyTheSelectionRowActionsKeepIt) {
    click("B");
    click("D");
    for (auto* button : row("C")->findChildren<SecondaryButton*>()) button->click();  // "Up Next", "Reschedule"
    row("A")->contextMenu()->actions().at(1)->trigger();
    EXPECT_EQ(section.selection(), selected({"B", "D"}));
    barButton("Add to Up Next")->click();
    EXPECT_TRUE(section.selection().empty());
    click("C");
    barButton("Reschedule")->click();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"reinstateToUpNext C", "reinstate C", "reinstateToUpNext A",
                                                       "reinstateToUpNext B,D", "reinstate C"}));
}

TEST_F(DeferredSectionTest, ClearDoesNoQueueWork) {
    click("A");
    barButton("Clear")->click();
    EXPECT_TRUE(section.selection().empty());
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(DeferredSectionTest, CollapsingKeepsTheSelectionAndTheStateOutlivesTheSection) {
    click("C");
    section.header()->click();
    EXPECT_FALSE(section.isExpanded());
    EXPECT_EQ(row("C"), nullptr);
    EXPECT_EQ(section.header()->text().toStdString(), "Deferred (4)");
    EXPECT_EQ(section.header()->accessibleDescription().toStdString(), "Expand");
    DeferredSection reopened(actions, {queueRow("C")});
    EXPECT_FALSE(reopened.isExpanded());
    section.header()->click();
    EXPECT_TRUE(row("C")->isSelected());
    DeferredSection again(actions, {queueRow("C")});
    EXPECT_TRUE(again.isExpanded());
}

TEST_F(DeferredSectionTest, SelectedBeatsHoverAndOnlyTheLastRowHasNoDivider) {
    click("A");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row("A"), &enter);
    QCoreApplication::sendEvent(row("B"), &enter);
    EXPECT_EQ(row("A")->background(), QColor(Zezud::accentSoft()));
    EXPECT_EQ(row("B")->background(), Zezud::accent().withOpacity(0.035));
    EXPECT_EQ(row("C")->background(), QColor(Qt::transparent));
    // Rows and dividers alternate: four rows, three lines.
    QWidget* rows = row("A")->parentWidget();
    int dividers = 0;
    for (QObject* child : rows->children()) dividers += child->isWidgetType() && !qobject_cast<DeferredRow*>(child);
    EXPECT_EQ(dividers, 3);
}

}  // namespace
}  // namespace quillary::ui
