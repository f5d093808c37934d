#include "QuillaryUI/Screens/Queue/QueueControls.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Queue/QueueTransportButton.hpp"
#include "QuillaryUI/Theme/SymbolImage.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

QIcon symbolIcon(const char* name, double side) {
    return QIcon(QPixmap::fromImage(SymbolImage::render(name, side, Zezud::ink2(), 2)));
}

}  // namespace

QueueControls::QueueControls(QueueRunState runState, std::function<void()> onStart, std::function<void()> onPause,
                             std::function<void()> onStop, QWidget* parent)
    : QWidget(parent), runState_(runState) {
    const Enabled enabled = enabledIn(runState);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    start_ = new QueueTransportButton(L("Start"), "play.fill", true, onStart, this);
    pause_ = new QueueTransportButton(pauseLabel(runState), "pause.fill", false, onPause, this);
    stop_ = new QueueTransportButton(L("Stop"), "stop.fill", false, onStop, this);
    start_->setEnabled(enabled.start);
    pause_->setEnabled(enabled.pause);
    stop_->setEnabled(enabled.stop);
    for (QWidget* button : {static_cast<QWidget*>(start_), static_cast<QWidget*>(pause_), static_cast<QWidget*>(stop_)})
        row->addWidget(button, 0, Qt::AlignVCenter);

    menu_ = new QMenu(this);
    addMenuEntry(L("Start"), "play.fill", "start", enabled.start, onStart);
    addMenuEntry(pauseLabel(runState), "pause.fill", "pause", enabled.pause, onPause);
    addMenuEntry(L("Stop"), "stop.fill", "stop", enabled.stop, onStop);
    overflow_ = new QToolButton(this);
    overflow_->setAutoRaise(true);
    overflow_->setIcon(symbolIcon("ellipsis.circle", 16));
    overflow_->setPopupMode(QToolButton::InstantPopup);
    overflow_->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    overflow_->setMenu(menu_);
    overflow_->setToolTip(L("More actions"));
    overflow_->setAccessibleName(L("More actions"));
    row->addWidget(overflow_, 0, Qt::AlignVCenter);
}

QueueControls::Enabled QueueControls::enabledIn(QueueRunState runState) {
    switch (runState) {
        case QueueRunState::stopped: return {true, false, false};
        case QueueRunState::running: return {false, true, true};
        case QueueRunState::pausing: return {false, true, true};
        case QueueRunState::paused: return {true, false, true};
    }
    return {true, false, false};
}

QString QueueControls::pauseLabel(QueueRunState runState) {
    return L(runState == QueueRunState::pausing ? "Pause now" : "Pause");
}

std::string QueueControls::runStateName(QueueRunState runState) {
    switch (runState) {
        case QueueRunState::stopped: return "stopped";
        case QueueRunState::running: return "running";
        case QueueRunState::pausing: return "pausing";
        case QueueRunState::paused: return "paused";
    }
    return "stopped";
}

QAction* QueueControls::menuEntry(int index) const { return menu_->actions().value(index); }

void QueueControls::addMenuEntry(const QString& label, const char* icon, const char* word, bool enabled,
                                 const std::function<void()>& action) {
    QAction* entry = menu_->addAction(symbolIcon(icon, 14), label);
    entry->setEnabled(enabled);
    connect(entry, &QAction::triggered, this, [this, word = std::string(word), action] {
        logOverflowUse(word);
        if (action) action();
    });
}

void QueueControls::logOverflowUse(const std::string& action) const {
    Log::info("Queue", "Queue: transport via overflow menu", {{"action", action}, {"runState", runStateName(runState_)}});
}

}  // namespace quillary::ui
