#include "QuillaryUI/Navigation/ShellBackgroundMode.hpp"

#include <QEvent>
#include <QWidget>

#include "QuillaryCore/State/StateReader.hpp"
#include "QuillaryUI/Navigation/ShellQueue.hpp"

namespace quillary::ui {

ShellBackgroundMode::ShellBackgroundMode(std::unique_ptr<LoginItemService> loginItem, Actions actions,
                                         StatusReader readStatus, QObject* parent)
    : QObject(parent),
      controller_(std::move(loginItem)),
      actions_(std::move(actions)),
      readStatus_(std::move(readStatus)) {}

ShellBackgroundMode::~ShellBackgroundMode() { tasks_.waitForDone(); }

void ShellBackgroundMode::followWindow(QWidget& window) { window.installEventFilter(this); }

// Minimising is no closing: only the window's own showing and hiding count.
bool ShellBackgroundMode::eventFilter(QObject* watched, QEvent* event) {
    if (!event->spontaneous()) {
        if (event->type() == QEvent::Show) controller_.windowOpened();
        if (event->type() == QEvent::Hide) controller_.windowClosed();
    }
    return QObject::eventFilter(watched, event);
}

void ShellBackgroundMode::syncMenuBarItem(bool runningInBackground) {
    if (runningInBackground && !menuBar_) {
        installMenuBar();
    } else if (!runningInBackground && menuBar_) {
        menuBar_->remove();
        menuBar_.reset();
    }
    refreshMenuBarStatus();
}

void ShellBackgroundMode::installMenuBar() {
    menuBar_ = std::make_unique<MenuBarController>();
    menuBar_->onOpenWindow = [this] {
        if (actions_.showWindow) actions_.showWindow();
        controller_.windowOpened();
    };
    menuBar_->onPauseResume = [this] { pauseOrResume(); };
    menuBar_->onStart = [this] {
        if (auto queue = queue_.lock()) queue->start(std::nullopt);
    };
    menuBar_->onStop = [this] {
        if (auto queue = queue_.lock()) queue->stop();
    };
    menuBar_->onQuit = [this] {
        if (actions_.quit) actions_.quit();
    };
    menuBar_->install();
}

// Anything but a running queue is asked to resume.
void ShellBackgroundMode::pauseOrResume() {
    auto queue = queue_.lock();
    if (!queue) return;
    if (queue->runState() == QueueRunState::running) {
        queue->pause();
    } else {
        queue->resume();
    }
}

void ShellBackgroundMode::refreshMenuBarStatus() {
    if (!menuBar_ || !readStatus_) return;
    tasks_.run(this, readStatus_, [this](AutomationStatus status) {
        if (menuBar_) menuBar_->refresh(status);
    });
}

AutomationStatus ShellBackgroundMode::storedStatus() {
    try {
        std::optional<StateReader> reader = StateReader::openProductionForReading();
        if (!reader) return {};
        const std::optional<std::string> stored = reader->metaValue(AutomationStatus::metaKey);
        if (!stored) return {};
        return AutomationStatus::decode(*stored).value_or(AutomationStatus{});
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace quillary::ui
