#include "QuillaryUI/Theme/Material.hpp"

#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

TEST(MaterialTest, LaysItsTintOverAGreyAndDeepensAColour) {
    AppearanceSetting::shared().set(Appearance::light);
    EXPECT_EQ(sourceOver(QColor(255, 255, 255, 128), Qt::black).toRgb(), QColor(128, 128, 128));
    // Grey has no colour to deepen: only the white tint (30 %) shows.
    const QColor grey = Material::ultraThin().over(QColor(100, 100, 100));
    for (double channel : {grey.redF(), grey.greenF(), grey.blueF()}) EXPECT_NEAR(channel * 255, 146.5, 0.5);
    // A blue-grey comes out bluer than the tint alone would make it.
    const QColor backdrop(205, 217, 230);
    const QColor tintOnly = sourceOver(QColor(255, 255, 255, 77), backdrop);
    const QColor lifted = Material::ultraThin().over(backdrop);
    EXPECT_GT(lifted.blue() - lifted.red(), tintOnly.blue() - tintOnly.red());
    EXPECT_EQ(lifted.alpha(), 255);
}

}  // namespace
}  // namespace quillary::ui
