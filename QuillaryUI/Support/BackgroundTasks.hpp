#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace quillary::ui {

// Work that must not run on the interface thread (files, SQLite, the
// network): each job runs on a worker of the owner's own pool and hands its
// value back to the interface thread as a queued call on `context`. Dropped
// when the context is gone. Destroying the set waits for running jobs, so
// no worker outlives its owner. `serial` keeps jobs in the order given.
class BackgroundTasks {
public:
    explicit BackgroundTasks(bool serial = false) {
        // Jobs wait on disks, databases and feeds rather than compute, so a
        // small machine still runs a few side by side.
        pool_.setMaxThreadCount(serial ? 1 : std::max(4, QThread::idealThreadCount()));
    }
    ~BackgroundTasks() { pool_.waitForDone(); }
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    template <typename Work, typename Deliver>
    void run(QObject* context, Work work, Deliver deliver) {
        QPointer<QObject> target(context);
        pool_.start([target, work = std::move(work), deliver = std::move(deliver)]() mutable {
            auto value = work();
            if (target.isNull()) return;
            QMetaObject::invokeMethod(
                target.data(), [deliver = std::move(deliver), value = std::move(value)]() mutable { deliver(std::move(value)); },
                Qt::QueuedConnection);
        });
    }

    void start(std::function<void()> work) { pool_.start(std::move(work)); }
    // For tests and shutdown: returns once every job has ended.
    void waitForDone() { pool_.waitForDone(); }

private:
    QThreadPool pool_;
};

}  // namespace quillary::ui
