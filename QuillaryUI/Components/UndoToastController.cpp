#include "QuillaryUI/Components/UndoToastController.hpp"

#include <cmath>

#include <QCoreApplication>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::ui {
namespace {

constexpr const char* component = "UndoToast";

std::string idText(const std::optional<UndoToast>& toast) {
    return toast ? std::to_string(toast->id) : std::string("-");
}

// Runs on a later turn of the main queue, whatever happens to the caller.
void startOnMainQueue(UndoToastController::Action action) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

}  // namespace

UndoToastController::UndoToastController(double windowSeconds, QObject* parent)
    : QObject(parent), windowSeconds_(windowSeconds) {}

void UndoToastController::clear() {
    onUndo_ = nullptr;
    onExpire_ = nullptr;
    current_.reset();
    emit currentChanged();
}

void UndoToastController::cancelTimer() {
    if (dismissTimer_) {
        dismissTimer_->stop();
        dismissTimer_->deleteLater();
    }
    dismissTimer_ = nullptr;
}

void UndoToastController::show(const QString& message, Action onUndo, Action onExpire) {
    finalizePendingNow();
    const std::int64_t id = ++nextID_;
    onUndo_ = std::move(onUndo);
    onExpire_ = std::move(onExpire);
    current_ = UndoToast{id, message};
    emit currentChanged();
    Log::info(component, "UndoToast: shown", {{"id", std::to_string(id)}});
    cancelTimer();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, id] {
        if (dismissTimer_ == timer) dismissTimer_ = nullptr;
        timer->deleteLater();
        expire(id);
    });
    dismissTimer_ = timer;
    timer->start(int(std::llround(windowSeconds_ * 1000)));
}

void UndoToastController::expire(std::int64_t id) {
    if (!current_ || current_->id != id) return;
    Action onExpire = std::move(onExpire_);
    clear();
    Log::info(component, "UndoToast: expired", {{"id", std::to_string(id)}});
    if (onExpire) onExpire();
}

void UndoToastController::undo() {
    cancelTimer();
    Action onUndo = std::move(onUndo_);
    const std::string id = idText(current_);
    clear();
    Log::info(component, "UndoToast: undo taken", {{"id", id}});
    if (onUndo) startOnMainQueue(std::move(onUndo));
}

void UndoToastController::finalizePendingNow() {
    if (!current_) return;
    cancelTimer();
    Action onExpire = std::move(onExpire_);
    const std::string id = idText(current_);
    clear();
    Log::info(component, "UndoToast: finalized early (superseded)", {{"id", id}});
    if (onExpire) startOnMainQueue(std::move(onExpire));
}

}  // namespace quillary::ui
