#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "QuillaryUI/Components/UndoToast.hpp"

namespace quillary::ui {

// Holds the window's one chance to undo: a message, an undo action, an
// optional expire action and a timer. Each toast ends in exactly one way:
// undone (its undo action runs), expired (its expire action runs), or
// replaced by a newer toast (its expire action runs at once, before the
// newer one shows). Main thread only.
class UndoToastController : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // `windowSeconds` is finite and not negative; the window uses 6.
    explicit UndoToastController(double windowSeconds, QObject* parent = nullptr);

    const std::optional<UndoToast>& current() const { return current_; }
    double windowSeconds() const { return windowSeconds_; }

    void show(const QString& message, Action onUndo, Action onExpire = {});
    // Hides the toast and starts its undo action without waiting for it.
    void undo();

signals:
    void currentChanged();

private:
    void finalizePendingNow();
    void expire(std::int64_t id);
    void clear();
    void cancelTimer();

    std::optional<UndoToast> current_;
    double windowSeconds_;
    std::int64_t nextID_ = 0;
    // A timer that has fired is forgotten before its expire action runs, so
    // a later `show` never cancels an expire action that has started.
    QPointer<QTimer> dismissTimer_;
    Action onUndo_;
    Action onExpire_;
};

}  // namespace quillary::ui
