#pragma once

#include <memory>

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "QuillaryUI/Navigation/AppModeController.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"

class QLabel;
class QSplitter;
class QVBoxLayout;

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

class AddSourceOverlays;
class AppShellAddSourceSheets;
class AppShellReactionsWiring;
class LiveDataLoader;
class LowDiskWarningController;
class ShellOverlayStack;
class UndoToastController;
class ChromeExtensionHintBar;
class DetailArea;
class AppShellNotificationHandlers;
class AppShellRequestHandlers;
class BackgroundTasks;
class ShellQueue;
class QueueController;
class ShellSidebar;
class ShellToolbar;

// The main window's content: the toolbar row, the sidebar and detail
// columns in a splitter, and the modal overlays above them in their
// stacking order. It reacts to the app-internal notifications that ask the
// window to navigate or act. Screens that are not part of this build show
// an empty state in their place. Main thread.
class AppShell : public QWidget {
    Q_OBJECT
public:
    AppShell(platform::userdefaults::UserDefaults& defaults, QWidget* parent = nullptr);
    ~AppShell() override;

    ShellState& state() { return state_; }
    AppModeController& appMode() { return appMode_; }
    // The queue, once one exists; until then the queue items stay idle.
    void setQueue(std::shared_ptr<ShellQueue> queue);
    // The application's queue: the Queue tab shows it, the badges and menus follow it.
    void setQueueController(std::shared_ptr<QueueController> controller);
    // The data hub the routes, the flows and the reactions read.
    void setLiveData(LiveDataLoader& liveData);
    MenuState menuState() const;

    // Redraws everything that derives from the state.
    void refresh();
    void handleNotification(const QString& name, const QVariantMap& userInfo);

    AppShellNotificationHandlers& routes() { return *routes_; }
    AppShellAddSourceSheets& addSources() { return *addSources_; }
    AddSourceOverlays& addSourceOverlays() { return *addOverlays_; }
    AppShellRequestHandlers& requests() { return *requests_; }
    ShellFlows& flows() { return *flows_; }
    AppShellReactionsWiring& reactions() { return *reactions_; }
    LowDiskWarningController& lowDiskWarning() { return *lowDiskWarning_; }
    UndoToastController& undoToast() { return *undoToast_; }
    ShellOverlayStack& overlayStack() { return *overlayStack_; }
    void openInstagramSetupWizard(const InstagramSetupReason& reason);

    QSplitter* splitter() const { return splitter_; }
    ShellSidebar* sidebar() const { return sidebar_; }
    ShellToolbar* toolbar() const { return toolbar_; }
    QWidget* detailScreen() const;
    // The extension hint under the Add screen, while it is shown.
    QWidget* extensionHintBar() const;
    // The overlay widgets shown now, bottom first.
    std::vector<QWidget*> overlayWidgets() const;
    // The open command palette's card over the window, or none.
    QWidget* commandPaletteOverlay() const { return commandPalette_; }

signals:
    // The set of root overlays went from none to some, or back.
    void rootOverlayPresentedChanged(bool presented);
    void menuStateChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void installRoutes();
    ShellFlows::Services flowServices();
    void bringWindowForward();
    ShellState::BadgeInputs badgeInputs() const;
    void showDetail();
    void syncScreenTopBar();
    void syncOverlays();
    void syncCommandPalette();
    void measureSidebar();

    platform::userdefaults::UserDefaults& defaults_;
    ShellState state_;
    AppModeController appMode_;
    QWidget* makeScreen(SidebarItem item);

    std::shared_ptr<ShellQueue> queue_;
    std::shared_ptr<QueueController> queueController_;
    // The palette searches the shows and transcripts the data hub holds.
    LiveDataLoader* liveData_ = nullptr;
    ShellToolbar* toolbar_;
    QSplitter* splitter_;
    ShellSidebar* sidebar_;
    QWidget* detailColumn_;
    QVBoxLayout* detailLayout_;
    DetailArea* detailArea_;
    ChromeExtensionHintBar* hintBar_;
    std::unique_ptr<LowDiskWarningController> lowDiskWarning_;
    std::unique_ptr<UndoToastController> undoToast_;
    ShellOverlayStack* overlayStack_ = nullptr;
    QPointer<QWidget> commandPalette_;
    AppShellNotificationHandlers* routes_ = nullptr;
    AppShellAddSourceSheets* addSources_ = nullptr;
    AddSourceOverlays* addOverlays_ = nullptr;
    AppShellRequestHandlers* requests_ = nullptr;
    ShellFlows* flows_ = nullptr;
    std::unique_ptr<BackgroundTasks> tasks_;
    std::unique_ptr<AppShellReactionsWiring> reactions_;
};

}  // namespace quillary::ui
