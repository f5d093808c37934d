#pragma once

// The names of the app-internal notifications, exactly as posted. Two of
// them have no dot after the product word.
namespace quillary::ui {

inline constexpr const char* navigateToTabNotification = "quillary.navigateToTab";
inline constexpr const char* openSettingsSectionNotification = "quillary.openSettingsSection";
inline constexpr const char* selectShowNotification = "quillary.selectShow";
inline constexpr const char* openAddSourceNotification = "quillary.openAddSource";
inline constexpr const char* openOneOffNotification = "quillary.openOneOff";
inline constexpr const char* addRouteNotification = "quillary.addRoute";
inline constexpr const char* addOpenCSVPickerNotification = "quillary.addOpenCSVPicker";
inline constexpr const char* openInstagramSetupWizardNotification = "quillary.openInstagramSetupWizard";
inline constexpr const char* instagramAccountsChangedNotification = "quillary.instagramAccountsChanged";
inline constexpr const char* findNotification = "quillary.find";
inline constexpr const char* openCommandPaletteNotification = "quillary.openCommandPalette";
inline constexpr const char* reconnectShowNotification = "quillary.reconnectShow";
inline constexpr const char* openRepairToolNotification = "quillary.openRepairTool";
inline constexpr const char* showAboutSheetNotification = "QuillaryShowAboutSheet";
inline constexpr const char* showWizardNotification = "quillary.showWizard";
inline constexpr const char* startTourNotification = "quillary.startTour";
inline constexpr const char* showDiagnosticLogsNotification = "quillary.showDiagnosticLogs";
inline constexpr const char* enqueueAndShowQueueNotification = "quillary.enqueueAndShowQueue";
inline constexpr const char* showLibraryTranscriptNotification = "quillary.showLibraryTranscript";
inline constexpr const char* showFailedEpisodeNotification = "quillary.showFailedEpisode";
inline constexpr const char* showQueueNotification = "quillary.showQueue";
inline constexpr const char* sendToIntegrationNotification = "quillary.sendToIntegration";
inline constexpr const char* refreshAllNotification = "quillary.refreshAll";
inline constexpr const char* showDeletedNotification = "quillary.showDeleted";
inline constexpr const char* runWatchlistScanNotification = "quillary.runWatchlistScan";
inline constexpr const char* showErrorNotification = "quillary.showError";
inline constexpr const char* stateStoreUnavailableNotification = "quillaryStateStoreUnavailable";
inline constexpr const char* youTubeIntakeNotification = "quillary.youTubeIntake";
inline constexpr const char* youTubeExplorerLoadNotification = "quillary.youTubeExplorerLoad";
inline constexpr const char* queueCommandNotification = "quillary.queueCommand";
inline constexpr const char* toggleModeNotification = "quillary.toggleMode";

}  // namespace quillary::ui
