#include "QuillaryUI/Components/SheetChrome.hpp"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/ModalOverlay.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/SheetBackButton.hpp"

namespace quillary::ui {
namespace {

struct Counts {
    int back = 0;
    int cancel = 0;
    int confirm = 0;
};

SheetChrome::Config configCounting(Counts& counts, bool hideConfirm, bool withBack) {
    SheetChrome::Config config{"Add Podcast", "Cancel", "Follow", "plus", hideConfirm, 540, false, {}, {}, {}};
    if (withBack) config.onBack = [&counts] { ++counts.back; };
    config.onCancel = [&counts] { ++counts.cancel; };
    config.onConfirm = [&counts] { ++counts.confirm; };
    return config;
}

void showActive(QWidget& widget) {
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

TEST(SheetChromeTest, EscapeCancelsAndReturnConfirms) {
    Counts counts;
    SheetChrome sheet(configCounting(counts, false, false), new QLabel("body"));
    showActive(sheet);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(counts.cancel, 1);
    EXPECT_EQ(counts.confirm, 0);
    QTest::keyClick(&sheet, Qt::Key_Return);
    QTest::keyClick(&sheet, Qt::Key_Enter);
    EXPECT_EQ(counts.confirm, 2);
    EXPECT_EQ(counts.cancel, 1);
}

TEST(SheetChromeTest, WithoutAConfirmButtonReturnDoesNothingAndEscapeStillCancels) {
    Counts counts;
    SheetChrome sheet(configCounting(counts, true, false), new QLabel("body"));
    showActive(sheet);
    EXPECT_EQ(sheet.confirmButton(), nullptr);
    QTest::keyClick(&sheet, Qt::Key_Return);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(counts.confirm, 0);
    EXPECT_EQ(counts.cancel, 1);
}

TEST(SheetChromeTest, TheButtonsRunTheirActionsAndTheBackButtonExistsOnlyWithOnBack) {
    Counts counts;
    SheetChrome withBack(configCounting(counts, false, true), new QLabel("body"));
    SheetChrome withoutBack(configCounting(counts, false, false), new QLabel("body"));
    EXPECT_EQ(withoutBack.backButton(), nullptr);
    ASSERT_NE(withBack.backButton(), nullptr);
    EXPECT_EQ(withBack.backButton()->accessibleName(), "Back");
    withBack.show();
    QTest::mouseClick(withBack.backButton(), Qt::LeftButton);
    QTest::mouseClick(withBack.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(withBack.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(counts.back, 1);
    EXPECT_EQ(counts.cancel, 1);
    EXPECT_EQ(counts.confirm, 1);
    EXPECT_EQ(withBack.confirmButton()->accessibleName(), "Follow");
}

TEST(SheetChromeTest, TheSheetIsItsWidthOutsideAnOverlayAndAtMostEightyPercentInside) {
    Counts counts;
    SheetChrome free(configCounting(counts, false, false), new QLabel("body"));
    free.show();
    EXPECT_EQ(free.width(), 540);

    QWidget window;
    window.resize(600, 500);
    auto* sheet = new SheetChrome(configCounting(counts, false, false), new QLabel("body"));
    ModalOverlay overlay([] {}, sheet, &window);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(overlay.modalMaxSize(), QSizeF(480, 400));
    EXPECT_EQ(sheet->width(), 480);
    window.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(overlay.modalMaxSize(), QSizeF(800, 560));
    EXPECT_EQ(sheet->width(), 540);
}

}  // namespace
}  // namespace quillary::ui
