#pragma once

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace quillary::ui {

// The common ground of the indicators for work without a known end: one
// animated value that runs for as long as the widget is on screen, either
// starting over at each end or turning back there, and repaints it at
// every step.
class IndeterminateIndicator : public QWidget {
    Q_OBJECT
public:
    enum class AtEnd { startOver, turnBack };

    const QVariantAnimation& animation() const { return animation_; }

protected:
    IndeterminateIndicator(double from, double to, int milliseconds, AtEnd atEnd, QEasingCurve easing,
                           QWidget* parent);

    // `from` until the indicator is first shown.
    double phase() const { return phase_; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double phase_;
    QVariantAnimation animation_;
};

}  // namespace quillary::ui
