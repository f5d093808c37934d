#pragma once

#include <functional>
#include <string>

namespace quillary::ui {

// The one meeting point of the updater and the interface: six replaceable
// hooks, each a no-op until its owner installs it. The updater side
// installs the first three, the main window the last three. Main thread.
class UpdaterSettingsBridge {
public:
    using Done = std::function<void()>;

    static UpdaterSettingsBridge& shared();

    std::function<void(bool)> onAutoInstallChanged = [](bool) {};
    std::function<void(double seconds)> onIntervalChanged = [](double) {};
    std::function<void()> onCheckNow = [] {};
    std::function<void(const std::string& version, const std::string& releaseURL)> onUpdateAvailablePopupShown =
        [](const std::string&, const std::string&) {};
    // Calls its argument once the queue has settled.
    std::function<void(Done)> onPreRelaunchQuiesce = [](Done done) { done(); };
    std::function<void(const std::string& version)> onAutoInstallPending = [](const std::string&) {};

    static double updateIntervalSeconds(bool weekly) { return weekly ? 604800 : 86400; }

    void checkNow() { onCheckNow(); }
    void setInterval(bool weekly) { onIntervalChanged(updateIntervalSeconds(weekly)); }
    void setAutoInstall(bool on) { onAutoInstallChanged(on); }
    void notifyUpdateAvailablePopupShown(const std::string& version, const std::string& releaseURL) {
        onUpdateAvailablePopupShown(version, releaseURL);
    }
    void notifyAutoInstallPending(const std::string& version) { onAutoInstallPending(version); }
    void performPreRelaunchQuiesce(Done done) { onPreRelaunchQuiesce(std::move(done)); }
};

}  // namespace quillary::ui
