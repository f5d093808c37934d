#include "QuillaryUI/Screens/Queue/IndeterminateBar.hpp"

#include <QPainter>

#include "QuillaryUI/Theme/Shapes.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {

IndeterminateBar::IndeterminateBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName({});
    sweep_.setStartValue(1.0);
    sweep_.setEndValue(0.0);
    sweep_.setDuration(sweepMilliseconds);
    sweep_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        travel_ = value.toDouble();
        update();
    });
    // Reverses at each end, without end.
    connect(&sweep_, &QVariantAnimation::finished, this, [this] {
        sweep_.setDirection(sweep_.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                              : QAbstractAnimation::Forward);
        sweep_.start();
    });
}

void IndeterminateBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.fillPath(Shapes::capsule(track), QColor(Zezud::pillIdleBG()));
    painter.fillPath(Shapes::capsule(QRectF(segmentOffset(), 0, segmentWidth(), track.height())),
                     QColor(Zezud::accent()));
}

void IndeterminateBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (sweep_.state() != QAbstractAnimation::Running) sweep_.start();
}

void IndeterminateBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sweep_.stop();
}

}  // namespace quillary::ui
