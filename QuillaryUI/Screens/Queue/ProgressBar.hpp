#pragma once

#include <QWidget>

namespace quillary::ui {

// The queue's thin determinate bar: a capsule track with an accent fill;
// it fills the frame its caller gives it.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(double progress, QWidget* parent = nullptr);

    double progress() const { return progress_; }
    // The clamped share of the current width.
    double fillWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_;
};

}  // namespace quillary::ui
