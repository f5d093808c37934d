#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "QuillaryCore/Pipeline/QueueRunState.hpp"

class QAction;
class QMenu;
class QToolButton;

namespace quillary::ui {

class QueueTransportButton;

// The queue's transport in the top bar: Start, Pause and Stop, and an
// overflow menu with the same three. What can be used follows the run
// state; the choice goes to the callbacks.
class QueueControls : public QWidget {
    Q_OBJECT
public:
    struct Enabled {
        bool start, pause, stop;
        bool operator==(const Enabled&) const = default;
    };

    QueueControls(QueueRunState runState, std::function<void()> onStart, std::function<void()> onPause,
                  std::function<void()> onStop, QWidget* parent = nullptr);

    static Enabled enabledIn(QueueRunState runState);
    // "Pause now" while pausing.
    static QString pauseLabel(QueueRunState runState);
    static std::string runStateName(QueueRunState runState);

    QueueTransportButton* startButton() const { return start_; }
    QueueTransportButton* pauseButton() const { return pause_; }
    QueueTransportButton* stopButton() const { return stop_; }
    QToolButton* overflowButton() const { return overflow_; }
    QMenu* overflowMenu() const { return menu_; }
    // Menu entries in order: start, pause, stop.
    QAction* menuEntry(int index) const;

private:
    void addMenuEntry(const QString& label, const char* icon, const char* word, bool enabled,
                      const std::function<void()>& action);
    void logOverflowUse(const std::string& action) const;

    QueueRunState runState_;
    QueueTransportButton* start_;
    QueueTransportButton* pause_;
    QueueTransportButton* stop_;
    QToolButton* overflow_;
    QMenu* menu_;
};

}  // namespace quillary::ui
