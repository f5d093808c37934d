#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quillary::app {

class ProgressState;

// The floating panel while an update downloads, unpacks and installs: the
// step's title, a bar (sweeping while the amount of work is unknown) and,
// while the download can be stopped, Cancel. Follows its state.
class UpdateProgressPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 300;
    static constexpr int margin = 24;

    explicit UpdateProgressPanel(ProgressState& state, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    // The bar shown now: a determinate or a sweeping one.
    QWidget* bar() const { return bar_; }
    // None while the work cannot be cancelled.
    QAbstractButton* cancelButton() const { return cancel_; }

private:
    void sync();

    ProgressState& state_;
    QVBoxLayout* column_;
    QLabel* title_;
    QWidget* bar_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QWidget* cancelRow_ = nullptr;
};

}  // namespace quillary::app
