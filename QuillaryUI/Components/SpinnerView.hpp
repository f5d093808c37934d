#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace quillary::ui {

// The small indeterminate progress indicator: a turning arc.
class SpinnerView : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    double angle_ = 0;
    QVariantAnimation turn_;
};

}  // namespace quillary::ui
