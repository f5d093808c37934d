#include "Quillary/App/MainWindow.hpp"

#include <QMenuBar>

#include "Quillary/App/AppMenus.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Background/WindowCloseInterceptor.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"

namespace quillary::app {

MainWindow::MainWindow(platform::userdefaults::UserDefaults& defaults, std::function<bool()> hideOnClose,
                       std::function<void()> quit, QWidget* parent)
    : QMainWindow(parent), shell_(new ui::AppShell(defaults, this)) {
    setWindowTitle("Quillary");
    setCentralWidget(shell_);
    shell_->setMinimumSize(minimumContentSize);
    resize(defaultSize);
    menus_ = new AppMenus(menuBar(), defaults, [this] { return focusedMenuState(); }, std::move(quit), this);
    connect(shell_, &ui::AppShell::menuStateChanged, menus_, &AppMenus::updateEnabling);
    closeInterceptor_ = new ui::WindowCloseInterceptor(
        std::move(hideOnClose),
        [] { Log::info("Lifecycle", "MainWindow: hidden, the application keeps running"); },
        this);
    closeInterceptor_->install(this);
}

MainWindow::~MainWindow() = default;

std::optional<ui::MenuState> MainWindow::focusedMenuState() const {
    if (!isVisible()) return std::nullopt;
    return shell_->menuState();
}

}  // namespace quillary::app
