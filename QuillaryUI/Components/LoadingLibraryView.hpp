#pragma once

#include <QScrollArea>

namespace quillary::ui {

class ProgressBarView;

// The library pane while it loads: a spinner before the total is known
// (`total` below 1), then a progress bar with the done and total counts.
class LoadingLibraryView : public QScrollArea {
    Q_OBJECT
public:
    LoadingLibraryView(double progress, int done, int total, QWidget* parent = nullptr);

    // Absent while the spinner shows.
    ProgressBarView* progressBar() const { return bar_; }
    QString text() const { return text_; }

private:
    ProgressBarView* bar_ = nullptr;
    QString text_;
};

}  // namespace quillary::ui
