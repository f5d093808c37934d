#include "QuillaryUI/Navigation/ShellState.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary::ui {
namespace {

constexpr double minimumSidebarWidth = 170;
constexpr double maximumSidebarWidth = 360;
constexpr double sidebarPadding = 24;
constexpr double widthTolerance = 0.5;

// A preferences file that cannot be written must not break navigation.
template <typename Write>
void remember(Write write) {
    try {
        write();
    } catch (const std::exception& error) {
        Log::warn("AppShell", "AppShell: could not store a navigation preference", {{"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace

ShellState::ShellState(platform::userdefaults::UserDefaults& defaults, Now nowISO)
    : defaults_(defaults), nowISO_(std::move(nowISO)) {}

void ShellState::requestSelect(SidebarItem item) {
    if (selectedItem == SidebarItem::add && item != SidebarItem::add && hasStagedFiles) {
        pendingLeaveTarget = item;
        showLeaveIngestAlert = true;
        return;
    }
    select(item);
    ++tabResetNonce;
}

void ShellState::select(std::optional<SidebarItem> item) {
    if (item == selectedItem) return;
    const std::optional<SidebarItem> previous = selectedItem;
    selectedItem = item;
    selectionChanged(previous);
}

void ShellState::goBack() {
    if (navHistory.empty()) return;
    const SidebarItem last = navHistory.back();
    navHistory.pop_back();
    suppressHistoryPush = true;
    select(last);
    // Going back to the tab already shown is no change: the flag must not
    // swallow the next real one.
    suppressHistoryPush = false;
    ++tabResetNonce;
}

void ShellState::stayHere() {
    pendingLeaveTarget.reset();
    showLeaveIngestAlert = false;
}

void ShellState::discardAndSwitch() {
    if (pendingLeaveTarget) {
        select(*pendingLeaveTarget);
        ++tabResetNonce;
    }
    pendingLeaveTarget.reset();
    hasStagedFiles = false;
    showLeaveIngestAlert = false;
}

void ShellState::selectionChanged(std::optional<SidebarItem> previous) {
    if (suppressHistoryPush) {
        suppressHistoryPush = false;
    } else if (previous) {
        navHistory.push_back(*previous);
    }
    if (selectedItem) {
        remember([&] { defaults_.setString("lastUsedTab", std::string(id(*selectedItem))); });
        if (*selectedItem == SidebarItem::library) {
            remember([&] { defaults_.setString("quillary.libraryLastOpenedAt", nowISO_()); });
            libraryNewCount = 0;
        }
    }
    if (onChanged) onChanged();
}

void ShellState::dismissWhatsNewSheet(const std::function<void(std::function<void()>)>& nextTurn) {
    if (whatsNewCurrentVersion) {
        remember([&] { defaults_.setString("whatsNew.lastSeenVersion", *whatsNewCurrentVersion); });
        std::string spanned;
        for (const std::string& version : whatsNewVersions) spanned += (spanned.empty() ? "" : ",") + version;
        Log::info("WhatsNew", "WhatsNew: sheet dismissed",
                  {{"version", *whatsNewCurrentVersion}, {"spannedVersions", spanned}});
    }
    showWhatsNewSheet = false;
    whatsNewVersions.clear();
    whatsNewCurrentVersion.reset();
    if (!pendingTourFork) return;
    pendingTourFork = false;
    Log::info("Tour", "Tour: fork deferred behind What's New now showing");
    nextTurn([this] {
        showTourFork = true;
        if (onChanged) onChanged();
    });
}

void ShellState::requestTourFork() {
    if (showWhatsNewSheet) {
        pendingTourFork = true;
        Log::info("Tour", "Tour: fork request deferred — What's New still showing");
        return;
    }
    showTourFork = true;
}

SidebarBadge ShellState::sidebarBadge(SidebarItem item, const BadgeInputs& inputs) const {
    switch (item) {
    case SidebarItem::library: return SidebarBadge::counted(inputs.libraryNewCount);
    case SidebarItem::watchlist: return SidebarBadge::counted(inputs.watchlistUnread);
    case SidebarItem::notifications: return SidebarBadge::counted(inputs.notificationsUnread);
    case SidebarItem::queue:
        if (inputs.runState == QueueRunState::paused) return SidebarBadge::pausedBadge();
        if (inputs.runState == QueueRunState::stopped || inputs.remaining <= 0) return SidebarBadge::none();
        return SidebarBadge::progressOf(inputs.doneThisRun, inputs.doneThisRun + inputs.remaining);
    default: return SidebarBadge::none();
    }
}

bool ShellState::lowDiskModalPresented() const {
    return lowDiskLevel == LowDiskLevel::modal && !lowDiskDismissed && !showWizard;
}

bool ShellState::anyRootOverlayPresented() const {
    return showAbout || showWhatsNewSheet || showRepairTool || showTourFork || showCommandPalette || showWizard ||
           showInstagramSetupWizard || lowDiskModalPresented();
}

const std::vector<ShellState::Overlay>& ShellState::stackingOrder() {
    static const std::vector<Overlay> order{Overlay::about,          Overlay::whatsNew,      Overlay::repairTool,
                                            Overlay::topBanners,     Overlay::instagramSetup, Overlay::tourFork,
                                            Overlay::bottomBanners,  Overlay::firstRunWizard, Overlay::lowDiskModal};
    return order;
}

std::vector<ShellState::Overlay> ShellState::presentedOverlays() const {
    std::vector<Overlay> shown;
    for (Overlay overlay : stackingOrder()) {
        const bool up = [&] {
            switch (overlay) {
            case Overlay::about: return showAbout;
            // A flag without versions has nothing to show.
            case Overlay::whatsNew: return showWhatsNewSheet && !whatsNewVersions.empty();
            case Overlay::repairTool: return showRepairTool;
            case Overlay::tourFork: return showTourFork && !showWhatsNewSheet;
            case Overlay::lowDiskModal: return lowDiskModalPresented();
            case Overlay::firstRunWizard: return showWizard;
            case Overlay::instagramSetup: return showInstagramSetupWizard;
            case Overlay::topBanners:
            case Overlay::bottomBanners: return true;
            }
            return false;
        }();
        if (up) shown.push_back(overlay);
    }
    return shown;
}

double ShellState::sidebarWidthFor(double probeWidth) {
    return std::clamp(probeWidth + sidebarPadding, minimumSidebarWidth, maximumSidebarWidth);
}

bool ShellState::applyMeasuredSidebarWidth(double probeWidth) {
    if (!(probeWidth > 0)) return false;
    const double width = sidebarWidthFor(probeWidth);
    if (std::abs(width - measuredSidebarWidth) <= widthTolerance) return false;
    measuredSidebarWidth = width;
    return true;
}

MenuState ShellState::menuState(QueueRunState runState, bool hasLibrarySelection) const {
    MenuState state;
    state.runState = runState;
    if (selectedItem) state.activeTab = std::string(id(*selectedItem));
    state.hasLibrarySelection = hasLibrarySelection;
    state.hasOpenTranscript = hasLibrarySelection;
    return state;
}

}  // namespace quillary::ui
