#include "Quillary/Updates/UpdaterStart.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"

namespace quillary::app::UpdaterStart {

void run(const std::shared_ptr<Updater>& updater, const Settings& settings) {
    if (updater->isUpdateCapable()) {
        updater->setAutomaticChecks(true);
        updater->setAutomaticDownloads(settings.autoInstallUpdates);
        updater->setCheckInterval(ui::UpdaterSettingsBridge::updateIntervalSeconds(settings.updateIntervalWeekly));
        if (auto failure = updater->start()) {
            Log::error("Update", "QuillaryUpdaterDriver: startUpdater() failed despite update-capable bundle",
                       {{"error", *failure}});
        }
    }
    ui::UpdaterSettingsBridge& bridge = ui::UpdaterSettingsBridge::shared();
    const std::weak_ptr<Updater> weak = updater;
    bridge.onAutoInstallChanged = [weak](bool on) {
        if (auto held = weak.lock()) held->setAutomaticDownloads(on);
    };
    bridge.onIntervalChanged = [weak](double seconds) {
        if (auto held = weak.lock()) held->setCheckInterval(seconds);
    };
    bridge.onCheckNow = [weak] {
        if (auto held = weak.lock()) held->checkForUpdates();
    };
}

}  // namespace quillary::app::UpdaterStart
