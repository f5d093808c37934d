#include "QuillaryUI/Components/BackfillPolicyEditor.hpp"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/Stepper.hpp"
#include "QuillaryUI/Localisation/Localised.hpp"

namespace quillary::ui {
namespace {

TEST(BackfillPolicyEditorTest, OnlyTheModesRowShows) {
    struct Case {
        BackfillMode mode;
        bool count;
        bool date;
    };
    for (const Case& c : {Case{BackfillMode::all, false, false}, Case{BackfillMode::lastN, true, false},
                          Case{BackfillMode::sinceDate, false, true}, Case{BackfillMode::onlyNew, false, false}}) {
        BackfillPolicyEditor editor(c.mode, 10, "");
        editor.show();
        EXPECT_EQ(editor.countRow()->isVisible(), c.count) << int(c.mode);
        EXPECT_EQ(editor.dateRow()->isVisible(), c.date) << int(c.mode);
        EXPECT_EQ(editor.modePicker()->currentIndex(), int(c.mode));
    }
    EXPECT_EQ(BackfillPolicyEditor::localizedLabel(BackfillMode::onlyNew), "Only new from now");
}

TEST(BackfillPolicyEditorTest, ATypedCountIsHeldToOneToFiveHundred) {
    BackfillPolicyEditor editor(BackfillMode::lastN, 0, "");
    EXPECT_EQ(editor.n(), 0);  // a host's initial value stays until it changes
    std::vector<std::int64_t> written;
    QObject::connect(&editor, &BackfillPolicyEditor::nChanged, [&](std::int64_t n) { written.push_back(n); });
    for (const char* typed : {"0", "750", "42"}) {
        editor.countField()->setText(typed);
        emit editor.countField()->editingFinished();
    }
    EXPECT_EQ(written, (std::vector<std::int64_t>{1, 500, 42}));
    EXPECT_EQ(editor.countField()->text(), "42");
}

TEST(BackfillPolicyEditorTest, SwitchingModesKeepsTheCountAndTheDay) {
    BackfillPolicyEditor editor(BackfillMode::lastN, 25, "2024-03-05T12:00:00Z");
    editor.modePicker()->setCurrentIndex(int(BackfillMode::all));
    editor.modePicker()->setCurrentIndex(int(BackfillMode::lastN));
    EXPECT_EQ(editor.mode(), BackfillMode::lastN);
    EXPECT_EQ(editor.n(), 25);
    EXPECT_EQ(editor.sinceDate(), "2024-03-05T12:00:00Z");
    EXPECT_EQ(editor.datePicker()->date(), QDate(2024, 3, 5));
}

TEST(BackfillPolicyEditorTest, AnUnreadableDayShowsTodayWithoutWritingIt) {
    for (const char* text : {"", "2024-13-40", "2024-1"}) {
        BackfillPolicyEditor editor(BackfillMode::sinceDate, 10, text);
        EXPECT_EQ(editor.datePicker()->date(), QDate::currentDate()) << text;
        EXPECT_EQ(editor.sinceDate(), text);
    }
    BackfillPolicyEditor editor(BackfillMode::sinceDate, 10, "");
    std::string written;
    QObject::connect(&editor, &BackfillPolicyEditor::sinceDateChanged, [&](const std::string& day) { written = day; });
    editor.datePicker()->setDate(QDate(2025, 2, 1));
    EXPECT_EQ(written, "2025-02-01");
}

}  // namespace
}  // namespace quillary::ui
