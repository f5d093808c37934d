#include "QuillaryUI/Screens/Settings/EditableNumberField.hpp"

#include <limits>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/Stepper.hpp"
#include "QuillaryUI/Screens/Settings/ClampedInt.hpp"
#include "QuillaryUI/Screens/Settings/SelectAllTextField.hpp"

namespace quillary::ui {
namespace {

struct ClampCase {
    const char* text;
    std::int64_t fallback;
    std::int64_t expected;
};

class ClampedIntTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampedIntTest, ReadsAWholeNumberIntoOneToEight) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(clampedInt(c.text, 1, 8, c.fallback), c.expected) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampedIntTest,
    ::testing::Values(ClampCase{" 7 ", 3, 7}, ClampCase{"7\n", 3, 7}, ClampCase{"12", 3, 8}, ClampCase{"0", 3, 1},
                      ClampCase{"-3", 3, 1}, ClampCase{"+5", 3, 5}, ClampCase{"", 3, 3}, ClampCase{"   ", 3, 3},
                      ClampCase{"+", 3, 3}, ClampCase{"-", 3, 3}, ClampCase{"+-5", 3, 3}, ClampCase{"5.0", 3, 3},
                      ClampCase{"1,000", 3, 3}, ClampCase{"7 days", 3, 3}, ClampCase{"abc", 3, 3},
                      // Too large for 64 bits: no number at all, not the upper bound.
                      ClampCase{"99999999999999999999", 3, 3},
                      // A fallback outside the range comes back unchanged.
                      ClampCase{"x", 42, 42}, ClampCase{"9223372036854775807", 3, 8}));

class EditableNumberFieldTest : public ::testing::Test {
protected:
    EditableNumberFieldTest()
        : field(30, 1, 365, 5, 64, [](std::int64_t days) { return QString("%1 days").arg(days); }) {
        field.show();
        field.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&field));
        // Activation hands the text box the focus; start from the shown state.
        field.textField()->clearFocus();
    }
    void beginEditing() {
        field.textField()->clearFocus();
        field.textField()->setFocus();
        QTest::qWait(0);
        QApplication::processEvents();
    }
    void endEditing() {
        QTest::keyClick(field.textField(), Qt::Key_Return);
    }

    EditableNumberField field;
};

TEST_F(EditableNumberFieldTest, EditingSwapsInTheBareNumberAllSelected) {
    EXPECT_EQ(field.textField()->text(), "30 days");
    beginEditing();
    EXPECT_EQ(field.textField()->text(), "30");
    EXPECT_EQ(field.textField()->selectedText(), "30");
}

TEST_F(EditableNumberFieldTest, TheTypedTextIsClampedAndWrittenEvenWhenUnchanged) {
    std::vector<std::int64_t> written;
    QObject::connect(&field, &EditableNumberField::valueChanged, [&](std::int64_t value) { written.push_back(value); });
    beginEditing();
    QTest::keyClicks(field.textField(), "400");
    endEditing();
    EXPECT_EQ(field.value(), 365);
    EXPECT_EQ(field.textField()->text(), "365 days");
    beginEditing();
    endEditing();
    EXPECT_EQ(written, (std::vector<std::int64_t>{365, 365}));
}

TEST_F(EditableNumberFieldTest, ANewValueWhileEditingNeitherReplacesTheTextNorIsLostAsFallback) {
    beginEditing();
    QTest::keyClicks(field.textField(), "abc");
    field.stepper()->stepUp();  // 35 arrives from the stepper while the user types
    EXPECT_EQ(field.textField()->text(), "abc");
    endEditing();
    EXPECT_EQ(field.value(), 35);
    EXPECT_EQ(field.textField()->text(), "35 days");
}

}  // namespace
}  // namespace quillary::ui
