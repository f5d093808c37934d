#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace quillary::ui {

// Work without a known fraction: a segment a third of the track wide that
// glides from the right end to the left and back, 1.1 seconds each way,
// for as long as the bar is on screen.
class IndeterminateBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int sweepMilliseconds = 1100;

    explicit IndeterminateBar(QWidget* parent = nullptr);

    double segmentWidth() const { return 0.35 * width(); }
    // From the left end; `travel` 1 touches the right end.
    double segmentOffset() const { return travel_ * (width() - segmentWidth()); }
    const QVariantAnimation& sweep() const { return sweep_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // Created heading for the leading end, so the segment starts at the right.
    double travel_ = 1;
    QVariantAnimation sweep_;
};

}  // namespace quillary::ui
