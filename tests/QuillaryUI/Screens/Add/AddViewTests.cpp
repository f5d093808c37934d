#include "QuillaryUI/Screens/Add/AddView.hpp"

#include <QAbstractButton>
#include <gtest/gtest.h>

#include "QuillaryUI/Screens/Add/AddFileStaging.hpp"
#include "QuillaryUI/Screens/Add/AddFileStagingPane.hpp"
#include "QuillaryUI/Screens/Add/StagedFileRow.hpp"

namespace quillary::ui {
namespace {

QStringList buttonNames(const QWidget& view) {
    QStringList names;
    for (const QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&view)) names << (button->accessibleName().isEmpty() ? button->text() : button->accessibleName());
    }
    return names;
}

TEST(AddViewTest, TheFilesLaneOffersChooseAndThePaneWaitsForFiles) {
    bool hasStaged = true;
    AddView view({nullptr, [&](bool staged) { hasStaged = staged; }, nullptr});
    view.resize(900, 700);
    EXPECT_EQ(view.accessibleName(), "Add");
    EXPECT_FALSE(hasStaged);
    EXPECT_FALSE(view.findChild<AddFileStagingPane*>()->isVisibleTo(&view));
    const QStringList names = buttonNames(view);
    EXPECT_EQ(names.count("Choose\u2026"), 2) << names.join(" | ").toStdString();
    bool filesLane = false;
    for (const QWidget* lane : view.findChildren<QWidget*>()) filesLane |= lane->accessibleName() == "Files";
    EXPECT_TRUE(filesLane);
}

TEST(AddViewTest, StagedFilesShowARowEachAndTheTranscribeCount) {
    bool hasStaged = false;
    AddView view({nullptr, [&](bool staged) { hasStaged = staged; }, nullptr});
    view.resize(900, 700);
    view.staging().stage({"/recordings/talk.mp3", "/recordings/notes.txt"});
    EXPECT_TRUE(hasStaged);
    const auto* pane = view.findChild<AddFileStagingPane*>();
    ASSERT_TRUE(pane->isVisibleTo(&view));
    EXPECT_EQ(pane->title(), "2 files ready");
    EXPECT_EQ(pane->subtitle(), "1 ready \u00b7 1 unsupported");
    QStringList rows;
    for (const StagedFileRow* row : pane->findChildren<StagedFileRow*>()) {
        rows << row->accessibleName() + (row->isEnabled() ? "" : " (disabled)");
    }
    EXPECT_EQ(rows, (QStringList{"talk.mp3, Audio", "notes.txt, Unsupported (disabled)"}));
    EXPECT_TRUE(buttonNames(view).contains("Transcribe 1")) << buttonNames(view).join(" | ").toStdString();

    view.staging().clear();
    EXPECT_FALSE(hasStaged);
    EXPECT_FALSE(pane->isVisibleTo(&view));
}

}  // namespace
}  // namespace quillary::ui
