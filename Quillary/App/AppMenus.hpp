#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>

#include "Quillary/App/MenuEnabling.hpp"
#include "QuillaryUI/Navigation/MenuState.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::app {

// The menu bar. Items do no work themselves: each posts an app-internal
// notification that the main window observes, or asks it to select a tab.
// Items whose sense depends on the window are enabled from its MenuState.
class AppMenus : public QObject {
    Q_OBJECT
public:
    using MenuStateSource = std::function<std::optional<ui::MenuState>()>;

    AppMenus(QMenuBar* bar, platform::userdefaults::UserDefaults& defaults, MenuStateSource menuState,
             std::function<void()> quit, QObject* parent = nullptr);

    // "Check for Updates…" after "About Quillary", enabled while the updater
    // can check.
    void addCheckForUpdates(std::function<bool()> canCheck, std::function<void()> check);
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }

    // Applies the enabling table to the current menu state.
    void updateEnabling();
    QAction* action(MenuCommand command) const;
    QMenu* goMenu() const { return go_; }

    static void addSource(const QString& kind);
    static void navigate(const QString& tab);

private:
    void buildFile(QMenuBar* bar, std::function<void()> quit);
    void buildEdit(QMenuBar* bar);
    void buildGo(QMenuBar* bar);
    void buildQueue(QMenuBar* bar);
    void buildHelp(QMenuBar* bar);
    void fillGoMenu();
    QAction* tracked(QMenu* menu, const QString& title, MenuCommand command, std::function<void()> action);

    platform::userdefaults::UserDefaults& defaults_;
    MenuStateSource menuState_;
    QMenu* go_ = nullptr;
    QMenu* help_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    std::function<bool()> canCheckForUpdates_;
    std::vector<std::pair<QAction*, MenuCommand>> tracked_;
};

}  // namespace quillary::app
