#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

// The few shapes and effects the components draw with: rounded rectangles,
// capsules, hairline strokes and soft drop shadows.
namespace quillary::ui::Shapes {

QPainterPath roundedRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);
// A line of `width` centred on the path's edge.
void stroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width);
// The path's shadow: filled with `color`, blurred by `blurRadius` and moved
// by `offset`, drawn under whatever is painted next.
void dropShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double blurRadius,
                QPointF offset);

}  // namespace quillary::ui::Shapes
