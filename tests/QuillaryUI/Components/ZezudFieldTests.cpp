#include "QuillaryUI/Components/ZezudField.hpp"

#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/SymbolButton.hpp"

namespace quillary::ui {
namespace {

void showActive(QWidget& widget) {
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

TEST(ZezudFieldTest, TheClearButtonShowsWhileThereIsTextAndEmptiesIt) {
    ZezudField field("Search", "", false, true);
    QString bound;
    QObject::connect(&field, &ZezudField::textChanged, [&](const QString& text) { bound = text; });
    showActive(field);
    EXPECT_FALSE(field.clearButton()->isVisible());
    QTest::keyClicks(field.lineEdit(), "a");
    EXPECT_TRUE(field.clearButton()->isVisible());
    EXPECT_EQ(bound, "a");
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(bound, "");
    EXPECT_FALSE(field.clearButton()->isVisible());
    EXPECT_EQ(field.clearButton()->accessibleName(), "Clear text");
    EXPECT_EQ(field.clearButton()->toolTip(), "Clear");
}

TEST(ZezudFieldTest, WithoutTheFlagThereIsNeverAClearButton) {
    ZezudField field("Search", "some text", false, false);
    showActive(field);
    EXPECT_FALSE(field.clearButton()->isVisible());
}

struct FocusCase {
    bool selectAllOnFocus;
    QString expectedSelection;
};

class ZezudFieldFocusTest : public ::testing::TestWithParam<FocusCase> {};

TEST_P(ZezudFieldFocusTest, FocusSelectsAllOnlyWhenAsked) {
    ZezudField field("Link", "https://example.org", GetParam().selectAllOnFocus, false);
    showActive(field);
    field.lineEdit()->clearFocus();
    // A click places the caret; select-all runs after it.
    QTest::mouseClick(field.lineEdit(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(0);
    EXPECT_EQ(field.lineEdit()->selectedText(), GetParam().expectedSelection);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZezudFieldFocusTest,
                         ::testing::Values(FocusCase{true, "https://example.org"}, FocusCase{false, ""}));

TEST(ZezudFieldTest, ReturnRunsTheSubmitActionOnce) {
    int submitted = 0;
    ZezudField field("Link", "x", false, false, [&] { ++submitted; });
    showActive(field);
    field.lineEdit()->setFocus();
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
    ZezudField silent("Link", "x", false, false);
    showActive(silent);
    QTest::keyClick(silent.lineEdit(), Qt::Key_Return);  // nothing to run, nothing fails
}

}  // namespace
}  // namespace quillary::ui
