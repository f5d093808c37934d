#include "QuillaryUI/Theme/Zezud.hpp"

#include <gtest/gtest.h>

#include "QuillaryUI/Theme/DesktopColorScheme.hpp"

namespace quillary::ui {
namespace {

TEST(ZezudTest, TokensResolveByAppearance) {
    EXPECT_EQ(Zezud::ink().resolved(Appearance::light), QColor("#1d1d1f"));
    EXPECT_EQ(Zezud::ink().resolved(Appearance::dark), QColor("#f2f3f5"));
    EXPECT_NEAR(Zezud::hair().resolved(Appearance::dark).alphaF(), 0.09, 1e-4);
    EXPECT_EQ(Zezud::hair().resolved(Appearance::dark).red(), 255);
    // One token, created once.
    EXPECT_EQ(&Zezud::ink(), &Zezud::ink());
}

TEST(ZezudTest, TheCurrentAppearanceDecidesWhatATokenIs) {
    AppearanceSetting::shared().set(Appearance::dark);
    const QColor dark = Zezud::windowBG();
    AppearanceSetting::shared().set(Appearance::light);
    EXPECT_EQ(dark, QColor("#16191f"));
    EXPECT_EQ(QColor(Zezud::windowBG()), QColor("#cdd9e6"));
}

TEST(ZezudTest, GradientsRunTopToBottomBetweenTheirStops) {
    const QRectF rect(10, 20, 100, 28);
    const QLinearGradient first = Zezud::primaryGradient(rect);
    const QLinearGradient second = Zezud::primaryGradient(rect);
    EXPECT_EQ(first.stops(), second.stops());
    EXPECT_EQ(first.start(), QPointF(60, 20));
    EXPECT_EQ(first.finalStop(), QPointF(60, 48));
    EXPECT_EQ(first.stops().front().second, QColor("#3a9bff"));
    EXPECT_EQ(first.stops().back().second, QColor("#007aff"));
}

TEST(DesktopColorSchemeTest, OnlyPreferDarkMeansDark) {
    EXPECT_TRUE(DesktopColorScheme::gsettingsPrefersDark("'prefer-dark'\n"));
    for (const char* output : {"'default'\n", "'prefer-light'\n", "", "No such key “color-scheme”\n"})
        EXPECT_FALSE(DesktopColorScheme::gsettingsPrefersDark(output)) << output;
}

}  // namespace
}  // namespace quillary::ui
