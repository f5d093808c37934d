#include "QuillaryUI/Navigation/ShellOverlayStack.hpp"

#include <algorithm>

#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "QuillaryUI/Components/EmptyStateView.hpp"
#include "QuillaryUI/Components/LowDiskWarningController.hpp"
#include "QuillaryUI/Components/LowDiskWarningHUD.hpp"
#include "QuillaryUI/Components/LowDiskWarningModalCard.hpp"
#include "QuillaryUI/Components/ModalOverlay.hpp"
#include "QuillaryUI/Components/UndoToastController.hpp"
#include "QuillaryUI/Components/UndoToastView.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/BannerColumn.hpp"
#include "QuillaryUI/Navigation/ErrorBanner.hpp"
#include "QuillaryUI/Navigation/MissingToolsBanner.hpp"
#include "QuillaryUI/Navigation/ShellFlows.hpp"

namespace quillary::ui {
namespace {

using Overlay = ShellState::Overlay;

constexpr int topMargin = 8;
constexpr int bottomMargin = 16;
// The window's own flags before its title-bar buttons were hidden.
constexpr const char* savedFlagsProperty = "quillaryTitleButtonFlags";

// The title each card of a flow not in this build carries.
QString cardTitle(Overlay overlay) {
    switch (overlay) {
    case Overlay::about: return L("About Quillary");
    case Overlay::whatsNew: return L("What's New");
    case Overlay::repairTool: return L("Repair");
    case Overlay::tourFork: return L("Take the tour");
    case Overlay::lowDiskModal: return L("Low disk space");
    case Overlay::firstRunWizard: return L("Welcome to Quillary");
    case Overlay::instagramSetup: return L("Connect Instagram");
    default: return {};
    }
}

bool isBannerColumn(Overlay overlay) { return overlay == Overlay::topBanners || overlay == Overlay::bottomBanners; }

std::string bannerKey(const char* slot, const ErrorBannerContent& content) {
    std::string key = std::string(slot) + "|" + content.title + "|" + content.detail + "|";
    if (content.action) key += std::string(rawValue(*content.action));
    key += "|";
    if (content.secondaryAction) key += std::string(rawValue(*content.secondaryAction));
    return key + (content.style == ErrorBannerContent::Style::success ? "|success" : "|error");
}

void runAction(ErrorBannerAction action) { perform(action); }

bool hasTitleBar(const QWidget* window) {
    return window->windowType() == Qt::Window || window->windowType() == Qt::Dialog;
}

// Changing a window's flags hides it; it comes back where it was.
void replaceFlags(QWidget* window, Qt::WindowFlags flags) {
    const bool visible = window->isVisible();
    const bool active = window->isActiveWindow();
    const QRect geometry = window->geometry();
    window->setWindowFlags(flags);
    if (!visible) return;
    window->setGeometry(geometry);
    window->show();
    if (active) window->activateWindow();
}

}  // namespace

ShellOverlayStack::ShellOverlayStack(ShellState& state, ShellFlows& flows, LowDiskWarningController& lowDiskWarning,
                                     UndoToastController& undoToast, QWidget* host, std::function<void()> changed)
    : QObject(host),
      state_(state),
      flows_(flows),
      lowDiskWarning_(lowDiskWarning),
      undoToast_(undoToast),
      host_(host),
      changed_(std::move(changed)),
      topBanners_(new BannerColumn(BannerColumn::Edge::top, topMargin, host)),
      bottomBanners_(new BannerColumn(BannerColumn::Edge::bottom, bottomMargin, host)) {
    connect(&lowDiskWarning_, &LowDiskWarningController::changed, this, [this] { changed_(); });
    connect(&undoToast_, &UndoToastController::currentChanged, this, [this] { changed_(); });
}

ShellOverlayStack::~ShellOverlayStack() = default;

// The state answers which cards are up; the warning's own level and
// dismissal are copied into it first.
void ShellOverlayStack::mirrorLowDiskWarning() {
    switch (lowDiskWarning_.level()) {
    case DiskWarning::Level::none: state_.lowDiskLevel = ShellState::LowDiskLevel::none; break;
    case DiskWarning::Level::hud: state_.lowDiskLevel = ShellState::LowDiskLevel::hud; break;
    case DiskWarning::Level::modal: state_.lowDiskLevel = ShellState::LowDiskLevel::modal; break;
    }
    state_.lowDiskDismissed = lowDiskWarning_.dismissed();
}

void ShellOverlayStack::sync() {
    mirrorLowDiskWarning();
    const std::vector<Overlay> wanted = state_.presentedOverlays();
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (!it->second || std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            if (it->second) it->second->deleteLater();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (Overlay overlay : wanted) {
        if (isBannerColumn(overlay) || cards_.contains(overlay)) continue;
        cards_[overlay] = makeCard(overlay);
    }
    syncBanners();
    raiseInOrder();
    const bool presented = state_.anyRootOverlayPresented();
    if (presented == rootOverlayPresented_) return;
    rootOverlayPresented_ = presented;
    setWindowButtonsHidden(presented);
    emit rootOverlayPresentedChanged(presented);
}

QWidget* ShellOverlayStack::makeCard(Overlay overlay) {
    QWidget* content = nullptr;
    if (overlay == Overlay::lowDiskModal) {
        content = new LowDiskWarningModalCard(
            lowDiskWarning_,
            [this] {
                lowDiskWarning_.dismiss();
                openLowDiskSettings();
            },
            runAction);
    } else {
        auto* placeholder = new EmptyStateView("questionmark.circle", cardTitle(overlay), QString());
        placeholder->setFixedSize(520, 320);
        content = placeholder;
    }
    auto* modal = new ModalOverlay([this, overlay] { backdropClicked(overlay); }, content, host_);
    modal->setGeometry(host_->rect());
    modal->show();
    return modal;
}

void ShellOverlayStack::backdropClicked(Overlay overlay) {
    switch (overlay) {
    case Overlay::about: state_.showAbout = false; break;
    case Overlay::whatsNew:
        state_.dismissWhatsNewSheet([this](std::function<void()> task) { QTimer::singleShot(0, this, std::move(task)); });
        break;
    case Overlay::repairTool: state_.showRepairTool = false; break;
    case Overlay::tourFork: flows_.tourBackdropClicked(); break;
    // The warning's own dismissal; the state follows it at the next sync.
    case Overlay::lowDiskModal: lowDiskWarning_.dismiss(); return;
    case Overlay::firstRunWizard: flows_.firstRunBackdropClicked(state_.firstRunTourPending); break;
    case Overlay::instagramSetup: flows_.instagramSetupBackdropClicked(); break;
    default: break;
    }
    changed_();
}

void ShellOverlayStack::syncBanners() {
    std::vector<BannerColumn::Item> top;
    if (state_.stateStoreUnavailableBanner) {
        const ErrorBannerContent content = *state_.stateStoreUnavailableBanner;
        top.push_back({bannerKey("stateStore", content), topBannerWidth, [this, content] {
                           return new ErrorBanner(
                               content,
                               [this] {
                                   state_.stateStoreUnavailableBanner.reset();
                                   changed_();
                               },
                               runAction);
                       }});
    }
    if (state_.showMissingToolsBanner) {
        const std::vector<ManagedTool> tools = state_.missingRequiredTools;
        std::string key = "missingTools";
        for (ManagedTool tool : tools) key += "|" + rawValue(tool);
        top.push_back({key, topBannerWidth, [this, tools] {
                           return new MissingToolsBanner(tools, [this] {
                               state_.showMissingToolsBanner = false;
                               changed_();
                           });
                       }});
    }
    topBanners_->setItems(std::move(top));

    std::vector<BannerColumn::Item> bottom;
    if (lowDiskWarning_.level() == DiskWarning::Level::hud && !lowDiskWarning_.dismissed()) {
        bottom.push_back({"lowDiskHUD", 0, [this] {
                              return new LowDiskWarningHUD(lowDiskWarning_, [] { openLowDiskSettings(); }, runAction);
                          }});
    }
    if (const std::optional<UndoToast>& toast = undoToast_.current()) {
        const UndoToast shown = *toast;
        bottom.push_back({"undoToast|" + std::to_string(shown.id), 0, [this, shown] {
                              return new UndoToastView(shown, undoToast_.windowSeconds(), [this] { undoToast_.undo(); });
                          }});
    }
    if (state_.errorBanner) {
        const ErrorBannerContent content = *state_.errorBanner;
        bottom.push_back({bannerKey("error", content), bottomBannerWidth, [this, content] {
                              return new ErrorBanner(
                                  content,
                                  [this] {
                                      state_.errorBanner.reset();
                                      changed_();
                                  },
                                  runAction);
                          }});
    }
    bottomBanners_->setItems(std::move(bottom));
}

std::vector<QWidget*> ShellOverlayStack::widgets() const {
    std::vector<QWidget*> shown;
    for (Overlay overlay : ShellState::stackingOrder()) {
        if (overlay == Overlay::topBanners || overlay == Overlay::bottomBanners) {
            const BannerColumn& column = overlay == Overlay::topBanners ? *topBanners_ : *bottomBanners_;
            for (QWidget* widget : column.widgets()) shown.push_back(widget);
            continue;
        }
        auto found = cards_.find(overlay);
        if (found != cards_.end() && found->second) shown.push_back(found->second);
    }
    return shown;
}

QWidget* ShellOverlayStack::card(Overlay overlay) const {
    auto found = cards_.find(overlay);
    return found == cards_.end() ? nullptr : found->second.data();
}

void ShellOverlayStack::raiseInOrder() {
    for (QWidget* widget : widgets()) widget->raise();
}

void ShellOverlayStack::resize() {
    for (const auto& [overlay, card] : cards_) {
        if (card) card->setGeometry(host_->rect());
    }
    topBanners_->place();
    bottomBanners_->place();
}

void ShellOverlayStack::setWindowButtonsHidden(bool hidden) {
    constexpr Qt::WindowFlags buttons =
        Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!hasTitleBar(window)) continue;
        const QVariant saved = window->property(savedFlagsProperty);
        if (!hidden) {
            if (!saved.isValid()) continue;
            window->setProperty(savedFlagsProperty, QVariant());
            replaceFlags(window, Qt::WindowFlags(saved.toInt()));
            continue;
        }
        if (saved.isValid()) continue;
        const Qt::WindowFlags flags = window->windowFlags();
        // Without hints of its own a window has the desktop's usual three.
        const Qt::WindowFlags shown = flags.testFlag(Qt::CustomizeWindowHint) ? flags & buttons : buttons;
        if (!shown) continue;
        window->setProperty(savedFlagsProperty, int(flags));
        replaceFlags(window, (flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~buttons);
    }
}

}  // namespace quillary::ui
