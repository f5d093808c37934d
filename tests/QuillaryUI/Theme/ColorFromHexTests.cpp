#include "QuillaryUI/Theme/ColorFromHex.hpp"

#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

struct ColorCase {
    const char* text;
    double red, green, blue, alpha;
};

// QColor keeps 16 bits a channel.
constexpr double tolerance = 1.0 / 65535 + 1e-6;

class ColorFromHexTest : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorFromHexTest, ReadsTheTextAsTheTokensWriteIt) {
    const ColorCase& c = GetParam();
    const QColor color = colorFromHex(c.text);
    EXPECT_NEAR(color.redF(), c.red, tolerance) << c.text;
    EXPECT_NEAR(color.greenF(), c.green, tolerance) << c.text;
    EXPECT_NEAR(color.blueF(), c.blue, tolerance) << c.text;
    EXPECT_NEAR(color.alphaF(), c.alpha, tolerance) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorFromHexTest,
    testing::Values(
        ColorCase{"#1d1d1f", 29 / 255.0, 29 / 255.0, 31 / 255.0, 1},
        ColorCase{"#0a84ff80", 10 / 255.0, 132 / 255.0, 1, 128 / 255.0},
        // Three digits are the number 0xabc, not a short form.
        ColorCase{"#abc", 0, 10 / 255.0, 188 / 255.0, 1},
        ColorCase{"", 0, 0, 0, 1}, ColorCase{"#", 0, 0, 0, 1}, ColorCase{"#zzzzzz", 0, 0, 0, 1},
        // Capitals are not the rgba form: the hex scan reads nothing.
        ColorCase{"RGBA(1,2,3,0.5)", 0, 0, 0, 1},
        ColorCase{"  #ffffff\t", 1, 1, 1, 1},
        ColorCase{"rgba(255,255,255,0.09)", 1, 1, 1, 0.09},
        ColorCase{"  rgba(0, 122, 255, 0.14) ", 0, 122 / 255.0, 1, 0.14},
        ColorCase{"rgba(0,122,255,0.14)", 0, 122 / 255.0, 1, 0.14},
        ColorCase{"rgba(1,2,,3,0.5)", 1 / 255.0, 2 / 255.0, 3 / 255.0, 0.5},
        // Without its parenthesis the last character goes: "0." reads as 0.
        ColorCase{"rgba(1,2,3,0.5", 1 / 255.0, 2 / 255.0, 3 / 255.0, 0},
        ColorCase{"rgba(1,2,3)", 0, 0, 0, 0}, ColorCase{"rgba(1,2,3,0.5,1)", 0, 0, 0, 0},
        ColorCase{"rgba(1,2,x,0.5)", 0, 0, 0, 0}, ColorCase{"rgba(", 0, 0, 0, 0}));

}  // namespace
}  // namespace quillary::ui
