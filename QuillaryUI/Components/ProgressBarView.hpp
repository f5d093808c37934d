#pragma once

#include <QWidget>

namespace quillary::ui {

// A thin linear progress bar tinted with the accent colour.
class ProgressBarView : public QWidget {
    Q_OBJECT
public:
    // `fraction` below 0 or not a number counts as 0, above 1 as 1.
    explicit ProgressBarView(double fraction, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    QSize sizeHint() const override { return {220, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_;
};

}  // namespace quillary::ui
