#pragma once

#include <functional>
#include <optional>

#include <QMainWindow>

#include "QuillaryUI/Navigation/MenuState.hpp"

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {
class AppShell;
class WindowCloseInterceptor;
}

namespace quillary::app {

class AppMenus;

// The one main window: the shell as its content and the menu bar. While
// the application runs in the background, closing it only hides it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{1140, 560};
    static constexpr QSize defaultSize{1360, 880};

    MainWindow(platform::userdefaults::UserDefaults& defaults, std::function<bool()> hideOnClose,
               std::function<void()> quit, QWidget* parent = nullptr);
    ~MainWindow() override;

    ui::AppShell& shell() const { return *shell_; }
    AppMenus& menus() const { return *menus_; }
    // None while the window is hidden: nothing then answers the menus.
    std::optional<ui::MenuState> focusedMenuState() const;

private:
    ui::AppShell* shell_;
    AppMenus* menus_;
    ui::WindowCloseInterceptor* closeInterceptor_;
};

}  // namespace quillary::app
