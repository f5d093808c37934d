#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace quillary::app {

// SIGTERM (the session ending, a service manager) and SIGINT become the
// normal quit on the main thread, so the queue drains as for any quit. The
// handler only writes a byte to a pipe; the main loop reads it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quillary::app
