#include "QuillaryUI/Components/FieldBox.hpp"

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui::FieldBox {

void paint(QPainter& painter, const QRectF& box) {
    const QPainterPath shape = Shapes::roundedRect(box, 8);
    Shapes::dropShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.03f), 1, {0, 1});
    painter.fillPath(shape, QColor(Zezud::controlFillStrong()));
    Shapes::stroke(painter, shape, Zezud::hair(), 0.5);
}

QRectF boxIn(const QSizeF& size) {
    return QRectF(shadowMargin, shadowMargin, size.width() - 2 * shadowMargin, height);
}

}  // namespace quillary::ui::FieldBox
