#pragma once

#include <QFont>

// The interface's type: the desktop's default sans-serif family at the
// design's sizes, given in points of the 1× layout (one point, one logical
// pixel), so text keeps its size against the drawn shapes at any screen DPI.
namespace quillary::ui::ZezudFont {

QFont system(double size, QFont::Weight weight = QFont::Normal);
// Digits of equal width, for figures that count up in place.
QFont monospacedDigits(double size, QFont::Weight weight = QFont::Normal);
QFont monospaced(double size, QFont::Weight weight = QFont::Normal);

}  // namespace quillary::ui::ZezudFont
