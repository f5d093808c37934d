#include "QuillaryUI/Components/SpinnerView.hpp"

#include <cmath>

#include <QPainter>

#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

SpinnerView::SpinnerView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(1000);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
}

void SpinnerView::showEvent(QShowEvent*) { turn_.start(); }
void SpinnerView::hideEvent(QHideEvent*) { turn_.stop(); }

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Zezud::ink3().withOpacity(0.3), 2));
    painter.drawEllipse(circle);
    painter.setPen(QPen(QColor(Zezud::ink2()), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, int(std::lround(-angle_ * 16)), 90 * 16);
}

}  // namespace quillary::ui
