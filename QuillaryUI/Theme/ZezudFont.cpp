#include "QuillaryUI/Theme/ZezudFont.hpp"

#include <QApplication>
#include <QFontDatabase>

namespace quillary::ui::ZezudFont {
namespace {

QFont sized(QFont font, double size, QFont::Weight weight) {
    // A pixel size keeps the design's point sizes independent of the
    // screen's DPI; Qt takes only whole pixels, so the nearest is used
    // through the point size of a 72-DPI layout.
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
