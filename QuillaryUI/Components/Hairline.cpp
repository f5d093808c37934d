#include "QuillaryUI/Components/Hairline.hpp"

#include <QPainter>

namespace quillary::ui {

Hairline::Hairline(QColor color, double thickness, int inset, QWidget* parent)
    : QWidget(parent), color_(color), thickness_(thickness), inset_(inset) {
    setFixedHeight(1);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(inset_, 0, width() - 2 * inset_, thickness_), color_);
}

}  // namespace quillary::ui
