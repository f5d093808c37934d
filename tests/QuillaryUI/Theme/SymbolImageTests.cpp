#include "QuillaryUI/Theme/SymbolImage.hpp"

#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

QRgb inkOf(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255) return image.pixel(x, y);
        }
    }
    return 0;
}

// Repeated renders come from a cache: each colour, size and pixel ratio must
// still get its own image.
TEST(SymbolImageTests, EachColourSizeAndRatioKeepsItsOwnImage) {
    const QImage red = SymbolImage::render("plus", 16, Qt::red, 1.0);
    const QImage blue = SymbolImage::render("plus", 16, Qt::blue, 1.0);
    EXPECT_EQ(inkOf(SymbolImage::render("plus", 16, Qt::red, 1.0)), qRgb(255, 0, 0));
    EXPECT_EQ(inkOf(blue), qRgb(0, 0, 255));
    EXPECT_EQ(red.width(), 16);
    EXPECT_EQ(SymbolImage::render("plus", 16, Qt::red, 2.0).width(), 32);
    EXPECT_DOUBLE_EQ(SymbolImage::render("plus", 16, Qt::red, 2.0).devicePixelRatio(), 2.0);
    EXPECT_EQ(SymbolImage::render("plus", 24, Qt::red, 1.0).width(), 24);
    EXPECT_TRUE(SymbolImage::render("no.such.symbol", 16, Qt::red, 1.0).isNull());
}

}  // namespace
}  // namespace quillary::ui
