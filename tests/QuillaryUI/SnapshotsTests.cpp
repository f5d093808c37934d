#include "QuillaryUI/Snapshots.hpp"

#include <filesystem>
#include <iostream>

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "Platform/Files/FileError.hpp"
#include "QuillaryUI/SnapshotError.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"

namespace quillary::ui {
namespace {

class SnapshotsTest : public testing::Test {
protected:
    void TearDown() override { AppearanceSetting::shared().set(Appearance::light); }
    // Outside the temporary home, so a person can open the pictures.
    static std::filesystem::path outputFolder() {
        std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
        return QUILLARY_UI_SNAPSHOT_DIR;
    }
};

int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); y += 8)
        for (int x = 0; x < a.width(); x += 8) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

TEST_F(SnapshotsTest, TheGalleryRendersInBothAppearancesAtTwiceThePointSize) {
    const std::filesystem::path light = outputFolder() / "components-light.png";
    const std::filesystem::path dark = outputFolder() / "components-dark.png";
    Snapshots::renderComponents(false, light);
    Snapshots::renderComponents(true, dark);
    std::cout << "Gallery pictures: " << light.string() << " and " << dark.string() << "\n";

    const QImage lightImage(QString::fromStdString(light.string()));
    const QImage darkImage(QString::fromStdString(dark.string()));
    ASSERT_FALSE(lightImage.isNull());
    ASSERT_FALSE(darkImage.isNull());
    EXPECT_EQ(lightImage.size(), QSize(2400, 1600));
    EXPECT_EQ(darkImage.size(), QSize(2400, 1600));
    // The window background alone covers most of the picture.
    EXPECT_GT(differingPixels(lightImage, darkImage), (300 * 200) / 2);
    EXPECT_EQ(QColor(lightImage.pixel(4, 4)), QColor("#cdd9e6"));
    EXPECT_EQ(QColor(darkImage.pixel(4, 4)), QColor("#16191f"));
}

TEST_F(SnapshotsTest, AWriteIntoAMissingFolderFailsWithTheFileError) {
    QWidget content;
    EXPECT_THROW(Snapshots::render(content, false, outputFolder() / "no-such-folder" / "x.png"),
                 platform::files::FileError);
    EXPECT_FALSE(std::filesystem::exists(outputFolder() / "no-such-folder"));
}

TEST(SnapshotErrorTest, DescriptionsNameTheAppearance) {
    EXPECT_STREQ(SnapshotError(SnapshotError::Kind::renderFailed, true).what(),
                 "ImageRenderer returned nil for dark appearance");
    EXPECT_STREQ(SnapshotError(SnapshotError::Kind::encodeFailed, false).what(),
                 "PNG encoding failed for light appearance");
}

}  // namespace
}  // namespace quillary::ui
