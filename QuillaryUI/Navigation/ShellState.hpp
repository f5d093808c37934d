#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Pipeline/QueueRunState.hpp"
#include "QuillaryCore/Shows/SourcePlatform.hpp"
#include "QuillaryCore/Tools/ManagedTool.hpp"
#include "QuillaryUI/Navigation/ErrorBannerContent.hpp"
#include "QuillaryUI/Navigation/InstagramSetupReason.hpp"
#include "QuillaryUI/Navigation/RepairContext.hpp"
#include "QuillaryUI/Navigation/ScreenTopBar.hpp"
#include "QuillaryUI/Navigation/MenuState.hpp"
#include "QuillaryUI/Navigation/SidebarBadge.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

// The main window's own state: which tab is shown, the way back, the
// staged-files guard, which overlay is up, the sidebar width. No widgets, so
// the rules can be checked on their own. Main thread.
class ShellState {
public:
    // The overlays of the window, in the order they are stacked (bottom
    // first): a later entry is drawn above an earlier one.
    enum class Overlay { about, whatsNew, repairTool, topBanners, instagramSetup, tourFork, bottomBanners,
                         firstRunWizard, lowDiskModal };
    // What the badges are computed from.
    struct BadgeInputs {
        int libraryNewCount = 0;
        int watchlistUnread = 0;
        int notificationsUnread = 0;
        QueueRunState runState = QueueRunState::stopped;
        // Episodes the current run finished, and those still in the queue:
        // the queue's rows hold only what is left, never what is done.
        int doneThisRun = 0;
        int remaining = 0;
    };
    enum class LowDiskLevel { none, hud, modal };
    // The show whose lost source is being replaced, and what the Add
    // screen's search starts from.
    struct ReconnectTarget {
        std::string slug;
        SourcePlatform platform = SourcePlatform::podcast;
        std::string prefill;
        bool operator==(const ReconnectTarget&) const = default;
    };
    // What the reconnect form says about an Instagram profile.
    enum class ReconnectProbeState { notProbed, probing, exists, gone };

    using Now = std::function<std::string()>;

    ShellState(platform::userdefaults::UserDefaults& defaults, Now nowISO);

    // Fields with their starting values.
    std::optional<SidebarItem> selectedItem = SidebarItem::library;
    int tabResetNonce = 0;
    std::vector<SidebarItem> navHistory;
    bool suppressHistoryPush = false;
    bool hasStagedFiles = false;
    std::optional<SidebarItem> pendingLeaveTarget;
    bool showLeaveIngestAlert = false;
    int libraryNewCount = 0;
    bool showAbout = false;
    bool showWhatsNewSheet = false;
    bool showRepairTool = false;
    bool showTourFork = false;
    bool showCommandPalette = false;
    bool showWizard = false;
    bool showInstagramSetupWizard = false;
    InstagramSetupReason instagramSetupWizardReason;
    std::optional<std::string> pendingReconnectSlug;
    // A real first run leads from the wizard into the tour fork; a replay
    // from the settings does not.
    bool firstRunTourPending = false;
    std::optional<RepairContext> repairContext;
    // What the shown screen puts in the top bar.
    ScreenTopBar screenTopBar = ScreenTopBar::empty();
    // The transient banner at the bottom and the persistent one at the top.
    std::optional<ErrorBannerContent> errorBanner;
    std::optional<ErrorBannerContent> stateStoreUnavailableBanner;
    // The required external tools found missing at start-up, and whether
    // their strip is still up.
    std::vector<ManagedTool> missingRequiredTools;
    bool showMissingToolsBanner = false;
    std::optional<ReconnectTarget> reconnectTarget;
    ReconnectProbeState reconnectProbeState = ReconnectProbeState::notProbed;
    LowDiskLevel lowDiskLevel = LowDiskLevel::none;
    bool lowDiskDismissed = false;
    double measuredSidebarWidth = 210;
    // The What's New sheet: the versions it shows and the version it was
    // opened for; a tour fork asked for while it is up waits for it.
    std::vector<std::string> whatsNewVersions;
    std::optional<std::string> whatsNewCurrentVersion;
    bool pendingTourFork = false;

    // Selection by the user or the routing: guards staged files on the
    // Add tab, resets the tab's screen.
    void requestSelect(SidebarItem item);
    // A direct selection (toolbar indicators): no guard, no reset, but
    // recorded in the history like any change.
    void select(std::optional<SidebarItem> item);
    void goBack();
    // The two answers of the "Discard staged files?" alert.
    void stayHere();
    void discardAndSwitch();

    // Closes What's New, records its version as seen and releases a held
    // tour fork on the next turn of the main loop (`nextTurn`).
    void dismissWhatsNewSheet(const std::function<void(std::function<void()>)>& nextTurn);
    void requestTourFork();

    SidebarBadge sidebarBadge(SidebarItem item, const BadgeInputs& inputs) const;
    bool anyRootOverlayPresented() const;
    bool lowDiskModalPresented() const;
    // The overlays up now, bottom first.
    std::vector<Overlay> presentedOverlays() const;
    static const std::vector<Overlay>& stackingOrder();

    // The sidebar's measured need: true when the stored width changed.
    bool applyMeasuredSidebarWidth(double probeWidth);
    static double sidebarWidthFor(double probeWidth);

    MenuState menuState(QueueRunState runState, bool hasLibrarySelection) const;

    // Called after every change of the selection.
    std::function<void()> onChanged;

private:
    void selectionChanged(std::optional<SidebarItem> previous);

    platform::userdefaults::UserDefaults& defaults_;
    Now nowISO_;
};

}  // namespace quillary::ui
