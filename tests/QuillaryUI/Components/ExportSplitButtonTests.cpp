#include "QuillaryUI/Components/ExportSplitButton.hpp"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

std::vector<std::pair<QString, bool>> entries(QMenu* menu) {
    std::vector<std::pair<QString, bool>> shown;
    for (QAction* action : menu->actions()) shown.emplace_back(action->text(), !action->icon().isNull());
    return shown;
}

TEST(ExportSplitButtonTest, TheMenuMarksOnlyTheExactIdAndChoosingDoesNotExport) {
    std::vector<QString> exported;
    ExportSplitButton button("srt", {"txt", "SRT", "srt"}, "Copy", "doc.on.doc", false,
                             [&](const QString& format) { exported.push_back(format); });
    QString chosen;
    QObject::connect(&button, &ExportSplitButton::formatChanged, [&](const QString& format) { chosen = format; });
    QMenu* menu = button.buildMenu();
    EXPECT_EQ(entries(menu), (std::vector<std::pair<QString, bool>>{{"TXT", false}, {"SRT", false}, {"SRT", true}}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(chosen, "txt");
    EXPECT_EQ(button.format(), "txt");
    EXPECT_TRUE(exported.empty());
    button.triggerExport();
    EXPECT_EQ(exported, (std::vector<QString>{"txt"}));
}

TEST(ExportSplitButtonTest, AFormatOutsideTheListOrAnEmptyListStillExports) {
    std::vector<QString> exported;
    ExportSplitButton button("vtt", {}, "Save", "arrow.down.doc", true,
                             [&](const QString& format) { exported.push_back(format); });
    EXPECT_TRUE(button.buildMenu()->actions().isEmpty());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, button.height() / 2));
    EXPECT_EQ(exported, (std::vector<QString>{"vtt"}));
    EXPECT_EQ(button.accessibleName(), "Save");  // compact keeps its spoken name
}

TEST(ExportSplitButtonTest, CompactIsNarrowerThanLabelled) {
    ExportSplitButton labelled("txt", {"txt"}, "Copy", "doc.on.doc", false, {});
    ExportSplitButton compact("txt", {"txt"}, "Copy", "doc.on.doc", true, {});
    EXPECT_LT(compact.sizeHint().width(), labelled.sizeHint().width());
    EXPECT_EQ(compact.sizeHint().height(), 26);
}

}  // namespace
}  // namespace quillary::ui
