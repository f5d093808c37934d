#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>

#include "QuillaryUI/Screens/Queue/QueueStatusSummary.hpp"

namespace quillary::ui {

class QueueController;
class SpinnerView;

// The toolbar chip that shows the queue's phase from every screen: a
// spinner (or the pause mark) and a short detail on an accent capsule;
// hidden while the queue is stopped. A click runs the window's action.
class QueueActivityIndicator : public QAbstractButton {
    Q_OBJECT
public:
    // Follows the controller's rows and run state.
    QueueActivityIndicator(QueueController& controller, std::function<void()> onTap, QWidget* parent = nullptr);
    // Shows what it is given, for views without a live queue.
    explicit QueueActivityIndicator(std::function<void()> onTap, QWidget* parent = nullptr);

    void setSummary(const QueueStatusSummary& summary);
    const QueueStatusSummary& summary() const { return summary_; }
    // "Transcribing 42 %", "Transcribing 3/10", "Paused"; none for the
    // phases that show the mark alone.
    static std::optional<QString> detailText(const QueueStatusSummary& summary);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QueueStatusSummary summary_;
    SpinnerView* spinner_;
};

}  // namespace quillary::ui
