#include "QuillaryUI/Components/ModalOverlay.hpp"

#include <QLabel>
#include <QTest>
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
