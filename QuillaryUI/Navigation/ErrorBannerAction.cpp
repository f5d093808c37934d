#include "QuillaryUI/Navigation/ErrorBannerAction.hpp"

#include <QVariant>

#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/InstagramSetupReason.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {
namespace {

constexpr const char* component = "AppShell";

void navigateTo(const char* tab) { AppNotificationCenter::shared().post(navigateToTabNotification, {{"tab", tab}}); }

void manageStorage(const Workspace& workspace) {
    // The desktop has no storage pane to link to; what the app can free
    // lives in its data folder, so that is the place to look.
    const std::filesystem::path folder = Paths::userDataDirWithoutCreating();
    Log::info(component, "ErrorBanner: opening the data folder to manage storage", {{"path", folder.string()}});
    workspace.showFolder(folder);
}

void openTrash(const Workspace& workspace) {
    const std::optional<std::filesystem::path> named = workspace.trashFolder();
    const std::filesystem::path trash = named ? *named : platform::xdg::homeDir() / ".Trash";
    Log::info(component, "ErrorBanner: opening Trash in the file manager", {{"path", trash.string()}});
    workspace.showFolder(trash);
}

}  // namespace

std::string_view rawValue(ErrorBannerAction action) {
    switch (action) {
    case ErrorBannerAction::viewLogs: return "viewLogs";
    case ErrorBannerAction::manageStorage: return "manageStorage";
    case ErrorBannerAction::openTrash: return "openTrash";
    case ErrorBannerAction::connectInstagramAccount: return "connectInstagramAccount";
    }
    return "viewLogs";
}

QString label(ErrorBannerAction action) {
    switch (action) {
    case ErrorBannerAction::viewLogs: return L("View Logs");
    case ErrorBannerAction::manageStorage: return L("Manage Storage");
    case ErrorBannerAction::openTrash: return L("Open Trash");
    case ErrorBannerAction::connectInstagramAccount: return L("Connect Account");
    }
    return {};
}

void perform(ErrorBannerAction action, const Workspace& workspace) {
    switch (action) {
    case ErrorBannerAction::viewLogs:
        Log::info(component, "ErrorBanner: routing to Help ▸ Diagnostic logs");
        navigateTo("Help");
        AppNotificationCenter::shared().postNextTurn(showDiagnosticLogsNotification);
        return;
    case ErrorBannerAction::manageStorage: manageStorage(workspace); return;
    case ErrorBannerAction::openTrash: openTrash(workspace); return;
    case ErrorBannerAction::connectInstagramAccount:
        Log::info(component, "ErrorBanner: routing to the Instagram setup wizard");
        AppNotificationCenter::shared().post(openInstagramSetupWizardNotification,
                                             {{"reason", QVariant::fromValue(InstagramSetupReason::noAccount())}});
        return;
    }
}

void openLowDiskSettings() {
    Log::info(component, "LowDiskWarning: routing to Settings ▸ Privacy & data");
    navigateTo("Settings");
    AppNotificationCenter::shared().postNextTurn(openSettingsSectionNotification,
                                                 {{"intent", "privacy"}, {"anchor", "settings.privacy"}});
}

}  // namespace quillary::ui
