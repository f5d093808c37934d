#pragma once

#include <functional>
#include <memory>

#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include "QuillaryCore/Models/AutomationStatus.hpp"

namespace quillary::ui {

// The tray icon of background mode and its menu: a line on the last
// automation run, then open, pause or resume, start, stop and quit. It knows
// nothing of the queue; each command calls the handler its owner sets. A
// desktop without a tray gets no icon, and the rest works as before.
// Interface thread only.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    std::function<void()> onOpenWindow = [] {};
    std::function<void()> onPauseResume = [] {};
    std::function<void()> onStart = [] {};
    std::function<void()> onStop = [] {};
    std::function<void()> onQuit = [] {};

    MenuBarController() = default;
    ~MenuBarController() override;

    // Once per controller: the item with the "waveform" symbol and a menu
    // that reads "No runs yet".
    void install();
    // Rebuilds the menu; nothing without an item.
    void refresh(const AutomationStatus& status);
    void remove();

    QSystemTrayIcon* item() const { return item_.get(); }
    QMenu* menu() const { return menu_.get(); }

    // "No runs yet", or "Last run 9:00 AM · 4 done · Next 2:00 AM".
    static QString statusLine(const AutomationStatus& status);
    // Hour and minutes in the locale's own style; a text that is no ISO-8601
    // date-time with a zone shows as stored.
    static QString shortTime(const QString& stored);

private:
    std::unique_ptr<QSystemTrayIcon> item_;
    std::unique_ptr<QMenu> menu_;
};

}  // namespace quillary::ui
