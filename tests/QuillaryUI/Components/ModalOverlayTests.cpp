#include "QuillaryUI/Components/ModalOverlay.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

TEST(ModalOverlayTest, AClickOutsideTheSheetOrEscapeDismissesAndAClickInsideDoesNot) {
    QWidget window;
    window.resize(1000, 700);
    int dismissed = 0;
    auto* sheet = new QLabel("sheet");
    sheet->setFixedSize(300, 200);
    ModalOverlay overlay([&] { ++dismissed; }, sheet, &window);
    window.show();
    QApplication::processEvents();
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(dismissed, 0);
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dismissed, 1);
    QTest::keyClick(&overlay, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 2);
}

// The clip once followed the sheet's size hint, which ignores a fixed size:
// a 520 by 320 card showed only its top left corner.
TEST(ModalOverlayTest, ASheetOfFixedSizeIsCentredAndShownWhole) {
    QWidget window;
    window.resize(1000, 700);
    auto* sheet = new QWidget;
    (new QVBoxLayout(sheet))->addWidget(new QLabel("small"));
    sheet->setFixedSize(520, 320);
    ASSERT_LT(sheet->sizeHint().width(), 520);
    ModalOverlay overlay([] {}, sheet, &window);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), QRect(240, 190, 520, 320));
    for (QPoint inside : {QPoint(260, 160), QPoint(500, 300), QPoint(20, 300)}) {
        EXPECT_TRUE(sheet->mask().contains(inside)) << inside.x() << "," << inside.y();
    }
}

TEST(ModalOverlayTest, EscapeDismissesAnOverlayJustShownOverAFocusedField) {
    QWidget window;
    window.resize(1000, 700);
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    int dismissed = 0;
    auto* overlay = new ModalOverlay([&] { ++dismissed; }, new QLabel("sheet"), &window);
    overlay->show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
}

// A sheet that gives its own field the keyboard when shown (the command
// palette's search) keeps it: typing goes to the field.
class FocusingSheet : public QWidget {
public:
    FocusingSheet() : field(new QLineEdit(this)) {}
    QLineEdit* field;

protected:
    void showEvent(QShowEvent*) override { field->setFocus(Qt::OtherFocusReason); }
};

TEST(ModalOverlayTest, AFieldTheSheetFocusesWhenShownKeepsTheKeyboard) {
    QWidget window;
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* sheet = new FocusingSheet;
    auto* overlay = new ModalOverlay([] {}, sheet, &window);
    overlay->show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), sheet->field);
}

// Shown while its window is inactive (on X11 the shell re-maps the window
// as a sheet opens), the sheet's field is where the keyboard returns.
TEST(ModalOverlayTest, AFieldTheSheetFocusesInAnInactiveWindowHasTheKeyboardWhenItReturns) {
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(window.isActiveWindow());
    auto* sheet = new FocusingSheet;
    auto* overlay = new ModalOverlay([] {}, sheet, &window);
    overlay->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), sheet->field);
}

TEST(ModalOverlayTest, TheMaxSizeIsEightyPercentInsideAndUnboundedOutside) {
    QWidget window;
    window.resize(1000, 700);
    auto* sheet = new QLabel("sheet");
    ModalOverlay overlay([] {}, sheet, &window);
    EXPECT_EQ(ModalOverlay::modalMaxSizeFor(sheet), QSizeF(800, 560));
    QLabel outside("free");
    EXPECT_EQ(ModalOverlay::modalMaxSizeFor(&outside), QSizeF(100'000, 100'000));
}

}  // namespace
}  // namespace quillary::ui
