#pragma once

#include "QuillaryUI/Components/IndeterminateIndicator.hpp"

namespace quillary::ui {

// Work without a known fraction: a segment a third of the track wide that
// glides from the right end to the left and back, 1.1 seconds each way,
// for as long as the bar is on screen.
class IndeterminateBar : public IndeterminateIndicator {
    Q_OBJECT
public:
    static constexpr int sweepMilliseconds = 1100;

    explicit IndeterminateBar(QWidget* parent = nullptr);

    double segmentWidth() const { return 0.35 * width(); }
    // From the left end; the sweep's 1 touches the right end.
    double segmentOffset() const { return phase() * (width() - segmentWidth()); }
    const QVariantAnimation& sweep() const { return animation(); }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
