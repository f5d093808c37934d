#include "QuillaryUI/Updates/UpdateAvailableSheet.hpp"

#include <filesystem>
#include <iostream>

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/ShadowPad.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

using namespace quillary::ui;

namespace {

QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// The window the popup floats over, for the picture.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(Zezud::windowBG())); }
};

TEST(UpdateAvailableSheetTest, HighlightsInOrderAndNoListWithoutThem) {
    UpdateAvailableSheet bare("1.4.0", {}, {}, {}, {});
    EXPECT_EQ(labelTexts(bare), (QStringList{"Update available", "v1.4.0"}));
    UpdateAvailableSheet full("1.4.0", {"Faster search", "Speaker names"}, {}, {}, {});
    EXPECT_EQ(labelTexts(full), (QStringList{"Update available", "v1.4.0", "Faster search", "Speaker names"}));
    EXPECT_EQ(full.width(), 460);
    EXPECT_GT(full.sizeHint().height(), bare.sizeHint().height());
}

TEST(UpdateAvailableSheetTest, EachButtonRunsItsOwnActionAndReturnInstalls) {
    std::vector<std::string> pressed;
    UpdateAvailableSheet sheet("1.4.0", {}, [&] { pressed.push_back("install"); }, [&] { pressed.push_back("later"); },
                               [&] { pressed.push_back("skip"); });
    sheet.show();
    QTest::mouseClick(sheet.skipButton(), Qt::LeftButton);
    QTest::mouseClick(sheet.remindLaterButton(), Qt::LeftButton);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"skip", "later", "install"}));
}

TEST(UpdateAvailableSheetSnapshotTest, PopupInLightAndDark) {
    std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
    for (const bool dark : {false, true}) {
        AppearanceSetting::shared().set(dark ? Appearance::dark : Appearance::light);
        Backdrop backdrop;
        auto* layout = new QVBoxLayout(&backdrop);
        layout->setContentsMargins(20, 20, 20, 20);
        auto* sheet = new UpdateAvailableSheet(
            "1.4.0", {"Search finds words inside every transcript at once.", "Speaker names stay with their turns."},
            {}, {}, {});
        layout->addWidget(new ShadowPad(sheet, 28, UpdateAvailableSheet::cornerRadius,
                                        {QColor::fromRgbF(0.08f, 0.16f, 0.27f, 0.40f), 40, {0, 12}}));
        backdrop.adjustSize();
        const std::filesystem::path to =
            std::filesystem::path(QUILLARY_UI_SNAPSHOT_DIR) / (dark ? "update-popup-dark.png" : "update-popup-light.png");
        backdrop.grab().save(QString::fromStdString(to.string()));
        std::cout << "Update popup: " << to.string() << "\n";
        EXPECT_EQ(backdrop.width(), 460 + 2 * 28 + 2 * 20);
    }
    AppearanceSetting::shared().set(Appearance::light);
}

}  // namespace
