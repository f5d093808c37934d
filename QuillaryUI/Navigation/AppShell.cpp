#include "QuillaryUI/Navigation/AppShell.hpp"

#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"
#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/Components/ModalOverlay.hpp"
#include "QuillaryUI/Components/UndoToastController.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Support/Workspace.hpp"
#include "QuillaryUI/Navigation/AddSourceOverlays.hpp"
#include "QuillaryUI/Navigation/AddTabWiring.hpp"
#include "QuillaryUI/Navigation/AppShellAddSourceSheets.hpp"
#include "QuillaryUI/Navigation/AppShellNotificationHandlers.hpp"
#include "QuillaryUI/Navigation/AppShellReactionsWiring.hpp"
#include "QuillaryUI/Navigation/AppShellRequestHandlers.hpp"
#include "QuillaryUI/Navigation/InstagramReconnectProbe.hpp"
#include "QuillaryUI/Navigation/ChromeExtensionHintBar.hpp"
#include "QuillaryUI/Navigation/CommandPaletteHost.hpp"
#include "QuillaryUI/Navigation/DetailArea.hpp"
#include "QuillaryUI/Navigation/GlobalTrademarkFooter.hpp"
#include "QuillaryUI/Navigation/MenuCommand.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"
#include "QuillaryUI/Navigation/ShellOverlayStack.hpp"
#include "QuillaryUI/Navigation/ShellQueue.hpp"
#include "QuillaryUI/Navigation/ShellSidebar.hpp"
#include "QuillaryUI/Navigation/ShellToolbar.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"
#include "QuillaryUI/Navigation/TourOverlayHost.hpp"
#include "QuillaryUI/Screens/Add/AddView.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/Screens/Queue/QueueView.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

constexpr const char* ytExtensionHintDismissedKey = "quillary.ytExtensionHintDismissed";

}  // namespace

AppShell::AppShell(platform::userdefaults::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      state_(defaults, [] { return Event::nowISO(); }),
      appMode_(defaults, secondsSince1970, this),
      toolbar_(new ShellToolbar(appMode_, this)),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      sidebar_(new ShellSidebar([this](SidebarItem item) { return state_.sidebarBadge(item, badgeInputs()); },
                                [&defaults] { return defaults.stringValue("quillary.quickNavOrder"); })),
      detailColumn_(new QWidget),
      detailLayout_(new QVBoxLayout(detailColumn_)),
      detailArea_(new DetailArea([this](SidebarItem item) { return makeScreen(item); })),
      hintBar_(new ChromeExtensionHintBar(
          [this] {
              try {
                  defaults_.setBool(ytExtensionHintDismissedKey, true);
              } catch (const std::exception& error) {
                  Log::warn("AppShell", "AppShell: could not store a navigation preference", {{"error", LogRedaction::errorLogText(error)}});
              }
              refresh();
          },
          Workspace::system())),
      lowDiskWarning_(std::make_unique<LowDiskWarningController>(Settings{})),
      undoToast_(std::make_unique<UndoToastController>(6)),
      tasks_(std::make_unique<BackgroundTasks>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(splitter_, 1);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    detailLayout_->setSpacing(0);
    detailLayout_->addWidget(detailArea_, 1);
    detailLayout_->addWidget(hintBar_);
    detailLayout_->addWidget(new GlobalTrademarkFooter);
    // No guided tour runs in this build: the layer only answers requests to start one.
    new TourOverlayHost(
        detailColumn_, [] { return TourOverlayHost::TourState{}; },
        [this] {
            state_.requestTourFork();
            refresh();
        },
        AppNotificationCenter::shared());
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detailColumn_);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(0);
    splitter_->setStretchFactor(1, 1);
    connect(sidebar_, &ShellSidebar::itemClicked, this, [this](SidebarItem item) {
        state_.requestSelect(item);
        refresh();
    });
    connect(toolbar_, &ShellToolbar::backClicked, this, [this] {
        state_.goBack();
        refresh();
    });
    connect(toolbar_, &ShellToolbar::addClicked, this, [this] {
        state_.requestSelect(SidebarItem::add);
        refresh();
    });
    connect(&appMode_, &AppModeController::modeChanged, this, [this] { refresh(); });
    connect(detailArea_, &DetailArea::screenTopBarChanged, this, &AppShell::syncScreenTopBar);
    connect(&AppNotificationCenter::shared(), &AppNotificationCenter::posted, this, &AppShell::handleNotification);
    installRoutes();
    overlayStack_ = new ShellOverlayStack(state_, *flows_, *lowDiskWarning_, *undoToast_, this, [this] { refresh(); });
    connect(overlayStack_, &ShellOverlayStack::rootOverlayPresentedChanged, this, &AppShell::rootOverlayPresentedChanged);
    reactions_ = std::make_unique<AppShellReactionsWiring>(
        AppShellReactionsWiring::Shell{state_, defaults_, appMode_, *routes_, *flows_, *requests_, *lowDiskWarning_,
                                       [this] { refresh(); }});
    refresh();
}

void AppShell::installRoutes() {
    AppNotificationCenter& center = AppNotificationCenter::shared();
    AppShellNotificationHandlers::Services services;
    services.stateChanged = [this] { refresh(); };
    services.bringWindowForward = [this] { bringWindowForward(); };
    routes_ = new AppShellNotificationHandlers(state_, std::move(services), center, {}, this);
    addSources_ = new AppShellAddSourceSheets(center, {}, this);
    connect(addSources_, &AppShellAddSourceSheets::changed, this, [this] { refresh(); });
    flows_ = new ShellFlows(state_, center, flowServices(), this);
    addOverlays_ = new AddSourceOverlays(*addSources_, this, [this] { refresh(); });
    AppShellRequestHandlers::Actions actions;
    actions.onOpenInstagramWizard = [this](const InstagramSetupReason& reason) { openInstagramSetupWizard(reason); };
    actions.onReconnect = [this](const std::string& slug) { flows_->beginReconnect(slug); };
    requests_ = new AppShellRequestHandlers(center, std::move(actions), this);
}

// The account question and the probe read the library database and run
// the downloader: both on the shell's workers.
ShellFlows::Services AppShell::flowServices() {
    ShellFlows::Services services;
    services.stateChanged = [this] { refresh(); };
    services.hasInstagramAccount = [this](std::function<void(bool)> answer) {
        tasks_->run(
            this, [] { return AppShellAddSourceSheets::hasAnyInstagramAccount(Paths::stateDatabaseURL()); },
            [answer = std::move(answer)](bool hasAccount) { answer(hasAccount); });
    };
    services.probe = [this](const std::string& slug, const std::string& prefill,
                            std::function<void(InstagramProbeResult)> done) {
        tasks_->run(
            this,
            [slug, prefill] {
                static SystemKeychainStore keychain(SystemKeychainStore::service);
                return InstagramReconnectProbe::run(slug, prefill, InstagramReconnectProbe::standardEnvironment(keychain));
            },
            [done = std::move(done)](InstagramProbeResult verdict) { done(verdict); });
    };
    return services;
}

void AppShell::openInstagramSetupWizard(const InstagramSetupReason& reason) { flows_->openInstagramSetupWizard(reason); }

void AppShell::bringWindowForward() {
    QWidget* top = window();
    if (top == nullptr) return;
    top->show();
    top->raise();
    top->activateWindow();
}

AppShell::~AppShell() {
    reactions_.reset();
    tasks_->waitForDone();
}

void AppShell::setLiveData(LiveDataLoader& liveData) {
    liveData_ = &liveData;
    reactions_->setLiveData(liveData);
}

void AppShell::setQueue(std::shared_ptr<ShellQueue> queue) {
    queue_ = std::move(queue);
    refresh();
}

void AppShell::setQueueController(std::shared_ptr<QueueController> controller) {
    queueController_ = controller;
    connect(controller.get(), &QueueController::assigned, this, [this](QueueController::Property property) {
        if (property == QueueController::Property::runState || property == QueueController::Property::items) refresh();
    });
    reactions_->setQueueController(controller);
    // A Queue tab already on screen is built again, now over the queue.
    if (state_.selectedItem == SidebarItem::queue) ++state_.tabResetNonce;
    setQueue(std::move(controller));
}

QWidget* AppShell::makeScreen(SidebarItem item) {
    // A new screen replaces the Add tab's, and a new Add tab starts empty.
    state_.hasStagedFiles = false;
    if (item == SidebarItem::queue && queueController_) return new QueueView(*queueController_, nullptr);
    if (item == SidebarItem::add) {
        return new AddView({liveData_, [this](bool staged) { state_.hasStagedFiles = staged; },
                            [](const AddRoute& route) { AddTabWiring::handOff(AppNotificationCenter::shared(), route); }});
    }
    return DetailArea::placeholderScreens()(item);
}

ShellState::BadgeInputs AppShell::badgeInputs() const {
    ShellState::BadgeInputs inputs;
    inputs.libraryNewCount = state_.libraryNewCount;
    if (queue_) {
        inputs.runState = queue_->runState();
        inputs.doneThisRun = queue_->doneThisRun();
        inputs.remaining = queue_->remainingCount();
    }
    return inputs;
}

MenuState AppShell::menuState() const {
    return state_.menuState(queue_ ? queue_->runState() : QueueRunState::stopped, false);
}

void AppShell::refresh() {
    toolbar_->setBackVisible(!state_.navHistory.empty());
    sidebar_->setSelected(state_.selectedItem);
    sidebar_->refreshBadges();
    measureSidebar();
    showDetail();
    syncOverlays();
    emit menuStateChanged();
}

void AppShell::measureSidebar() {
    state_.applyMeasuredSidebarWidth(sidebar_->contentWidth());
    sidebar_->setFixedWidth(int(state_.measuredSidebarWidth));
}

void AppShell::showDetail() {
    detailArea_->show(state_.selectedItem, state_.tabResetNonce);
    hintBar_->setVisible(state_.selectedItem == SidebarItem::add &&
                         !defaults_.boolValue(ytExtensionHintDismissedKey).value_or(false));
}

// New actions only when the bar is not equal to the last: its token says
// when the screen's controls must be drawn anew.
void AppShell::syncScreenTopBar() {
    const ScreenTopBar bar = detailArea_->screenTopBar();
    if (bar == state_.screenTopBar) return;
    state_.screenTopBar = bar;
    toolbar_->setTitle(bar.title);
    toolbar_->setScreenActions(bar.actions);
}

QWidget* AppShell::detailScreen() const { return detailArea_->screen(); }

QWidget* AppShell::extensionHintBar() const { return hintBar_->isVisible() ? hintBar_ : nullptr; }

std::vector<QWidget*> AppShell::overlayWidgets() const { return overlayStack_->widgets(); }

void AppShell::syncOverlays() {
    if (!overlayStack_) return;
    if (addOverlays_) addOverlays_->sync();
    overlayStack_->sync();
    syncCommandPalette();
}

void AppShell::syncCommandPalette() {
    if (!state_.showCommandPalette) {
        if (commandPalette_) commandPalette_->deleteLater();
        commandPalette_ = nullptr;
        return;
    }
    if (!commandPalette_) {
        auto close = [this] {
            state_.showCommandPalette = false;
            refresh();
        };
        QWidget* sheet = CommandPaletteHost::makeSheet([close](bool shown) { if (!shown) close(); }, liveData_);
        commandPalette_ = new ModalOverlay(close, sheet, this);
        commandPalette_->show();
    }
    commandPalette_->raise();
}

void AppShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::windowBG()));
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (overlayStack_) overlayStack_->resize();
    if (commandPalette_) commandPalette_->setGeometry(rect());
    if (addOverlays_) addOverlays_->resize();
}

void AppShell::handleNotification(const QString& name, const QVariantMap& userInfo) {
    if (name == toggleModeNotification) {
        appMode_.toggle();
    } else if (name == openCommandPaletteNotification) {
        state_.showCommandPalette = true;
    } else if (name == queueCommandNotification) {
        if (!queue_) return;
        const std::optional<QueueMenuAction> action = queueCommandAction(userInfo);
        performQueueCommand(*queue_, action ? std::optional<std::string>(rawValue(*action)) : std::nullopt);
    } else {
        return;
    }
    refresh();
}

}  // namespace quillary::ui
