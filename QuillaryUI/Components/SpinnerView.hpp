#pragma once

#include "QuillaryUI/Components/IndeterminateIndicator.hpp"

namespace quillary::ui {

// The small indeterminate progress indicator: a turning arc.
class SpinnerView : public IndeterminateIndicator {
    Q_OBJECT
public:
    explicit SpinnerView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace quillary::ui
