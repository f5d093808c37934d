#include "QuillaryUI/Components/SpinnerView.hpp"

#include <cmath>

#include <QPainter>

#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

SpinnerView::SpinnerView(QWidget* parent)
    : IndeterminateIndicator(0, 360, 1000, AtEnd::startOver, QEasingCurve::Linear, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Zezud::ink3().withOpacity(0.3), 2));
    painter.drawEllipse(circle);
    painter.setPen(QPen(QColor(Zezud::ink2()), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, int(std::lround(-phase() * 16)), 90 * 16);
}

}  // namespace quillary::ui
