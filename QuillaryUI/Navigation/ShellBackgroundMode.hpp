#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "QuillaryCore/Models/AutomationStatus.hpp"
#include "QuillaryUI/Background/BackgroundModeController.hpp"
#include "QuillaryUI/Background/MenuBarController.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

class QWidget;

namespace quillary::ui {

class ShellQueue;

// The window's side of running without a window: the login item and
// activation policy (through the background-mode controller) and the tray
// item with its queue commands, there exactly while background running is
// on. Main thread; the automation status is read on a worker.
class ShellBackgroundMode : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // Brings the main window to the front.
        std::function<void()> showWindow;
        // The application's own quit, with the queue drain.
        std::function<void()> quit;
    };
    // Blocks: the status of the automation runs as the library database holds it.
    using StatusReader = std::function<AutomationStatus()>;

    ShellBackgroundMode(std::unique_ptr<LoginItemService> loginItem, Actions actions, StatusReader readStatus,
                        QObject* parent = nullptr);
    ~ShellBackgroundMode() override;

    BackgroundModeController& controller() { return controller_; }
    // None while background running is off.
    MenuBarController* menuBar() const { return menuBar_.get(); }
    // The tray's queue commands do nothing while there is none.
    void setQueue(std::weak_ptr<ShellQueue> queue) { queue_ = std::move(queue); }
    // The window's own showing and hiding tell the controller whether it is open.
    void followWindow(QWidget& window);

    // Installs the tray item once while running in the background, removes it
    // otherwise, then refreshes its status line.
    void syncMenuBarItem(bool runningInBackground);
    void refreshMenuBarStatus();

    // The library database's status, or the empty one when it cannot be read.
    static AutomationStatus storedStatus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installMenuBar();
    void pauseOrResume();

    BackgroundModeController controller_;
    Actions actions_;
    StatusReader readStatus_;
    std::weak_ptr<ShellQueue> queue_;
    std::unique_ptr<MenuBarController> menuBar_;
    BackgroundTasks tasks_;
};

}  // namespace quillary::ui
