#include "QuillaryUI/Navigation/StatusHubRoutes.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui::StatusHubRoutes {

bool requiredToolMissing() {
    return !BinaryManager(Paths::userDataDir() / "bin").requiredToolsMissing().empty();
}

void openTools(AppNotificationCenter& center, const ToolsCheck& toolsMissing) {
    toolsMissing([&center](bool missing) {
        if (missing) {
            Log::info("Status", "Status: Tools card → first-run wizard (tools missing)");
            center.post(showWizardNotification);
            return;
        }
        Log::info("Status", "Status: Tools card → Settings Developer/Setup");
        openSettingsSection(center, "connect", "settings.developer");
    });
}

void openStorage(AppNotificationCenter& center) {
    Log::info("Status", "Status: Storage card → Settings media retention");
    openSettingsSection(center, "privacy", "settings.privacy");
}

void openSettingsSection(AppNotificationCenter& center, const char* intent, const char* anchor) {
    center.post(navigateToTabNotification, {{"tab", "Settings"}});
    center.postNextTurn(openSettingsSectionNotification, {{"intent", QString(intent)}, {"anchor", QString(anchor)}});
}

std::set<std::string> orphanedSlugs(const std::vector<OrphanedShow>& shows) {
    std::set<std::string> slugs;
    for (const OrphanedShow& show : shows) slugs.insert(show.slug);
    return slugs;
}

}  // namespace quillary::ui::StatusHubRoutes
