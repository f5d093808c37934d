#include "QuillaryUI/Components/IndeterminateIndicator.hpp"

namespace quillary::ui {

IndeterminateIndicator::IndeterminateIndicator(double from, double to, int milliseconds, AtEnd atEnd,
                                               QEasingCurve easing, QWidget* parent)
    : QWidget(parent), phase_(from) {
    animation_.setStartValue(from);
    animation_.setEndValue(to);
    animation_.setDuration(milliseconds);
    animation_.setEasingCurve(easing);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toDouble();
        update();
    });
    if (atEnd == AtEnd::startOver) {
        animation_.setLoopCount(-1);
        return;
    }
    // A loop would jump back to the start; turning back reverses at each end instead.
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        animation_.setDirection(animation_.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                      : QAbstractAnimation::Forward);
        animation_.start();
    });
}

void IndeterminateIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (animation_.state() != QAbstractAnimation::Running) animation_.start();
}

void IndeterminateIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    animation_.stop();
}

}  // namespace quillary::ui
