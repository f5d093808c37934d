#pragma once

#include <string_view>

#include <QColor>
#include <QImage>

// The interface's own symbol images, drawn for this project as SVG files in
// the module's resources and named as the design names them ("plus",
// "chevron.down" …). Black marks the ink; white inside a filled symbol is
// cut out, so the symbol takes one colour on any background.
namespace quillary::ui::SymbolImage {

// The resource of a symbol name, or an empty text for a name we do not draw.
QString resourcePath(std::string_view name);
// The symbol in `color`, `side` logical pixels square at `devicePixelRatio`;
// a null image for an unknown name.
QImage render(std::string_view name, double side, const QColor& color, double devicePixelRatio);
// The side of a symbol set in a font of `fontSize` points.
inline double sideForFontSize(double fontSize) { return fontSize * 1.15; }

}  // namespace quillary::ui::SymbolImage
