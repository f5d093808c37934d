#pragma once

#include <QPainter>
#include <QRectF>

// The box of a single-line field, shared by the live field and its static
// twin: radius 8, the strong control fill, a hairline edge and a faint shadow.
namespace quillary::ui::FieldBox {

inline constexpr double height = 32;
inline constexpr double horizontalPadding = 11;
// Room kept around the box for its shadow.
inline constexpr int shadowMargin = 2;

void paint(QPainter& painter, const QRectF& box);
// The box inside a widget of `size`.
QRectF boxIn(const QSizeF& size);

}  // namespace quillary::ui::FieldBox
