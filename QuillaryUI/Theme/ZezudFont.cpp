#include "QuillaryUI/Theme/ZezudFont.hpp"

#include <QApplication>
#include <QFontDatabase>

namespace quillary::ui::ZezudFont {
namespace {

QFont sized(QFont font, double size, QFont::Weight weight) {
    // The design's sizes are logical pixels of a 1× layout; Qt turns points
    // into pixels at 96 per inch, and its pixel sizes take whole numbers
    // only, so 12.5 is given as 12.5 × 72 / 96 points.
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

}  // namespace

QFont system(double size, QFont::Weight weight) { return sized(QApplication::font(), size, weight); }

// The families the desktop offers (DejaVu Sans among them) draw their digits
// with equal widths already.
QFont monospacedDigits(double size, QFont::Weight weight) { return system(size, weight); }

QFont monospaced(double size, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

}  // namespace quillary::ui::ZezudFont
