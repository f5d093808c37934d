#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "QuillaryCore/Distribution/UpdateChecker.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

class ShellState;

// What the main window does once when it first appears: log the system
// snapshot, install the quit drain, release buffered deep links, decide
// about the first-run wizard, What's New and a queue left paused by an
// update relaunch, apply the start tab, and check for a newer release on a
// worker thread. Main thread; the release check's answer comes back through
// MainQueue.
class StartupSequence {
public:
    struct Services {
        // The data hub's first load; calls its argument when it has published.
        std::function<void(std::function<void()> loaded)> loadData;
        // The settings as the data hub holds them now.
        std::function<Settings()> currentSettings;
        std::function<void()> installQuitDrainHandler;
        // Starts the queue for every show.
        std::function<void()> startQueue;
        std::function<void()> openFirstRunWizard;
        // Tells the user about a newer release; the link is empty when the
        // release service named no link of its own site.
        std::function<void(const std::string& version, const std::string& releaseURL)> announceUpdate;
        // Asks the release service; blocks, so it runs on a worker.
        std::function<UpdateChecker::UpdateInfo(const Settings&)> checkForUpdate;
        // Transcripts finished after the time text; blocks (the library
        // database), so it runs on a worker. 0 when the library is missing.
        std::function<std::int64_t(const std::string& sinceISO)> doneCountSince;
        // Runs after a value of the state changed off the sequence's own run.
        std::function<void()> stateChanged;
    };

    // Where release pages may point: https on this host only.
    static constexpr const char* releaseHost = "github.com";

    StartupSequence(ShellState& state, platform::userdefaults::UserDefaults& defaults, Services services,
                    std::string currentVersion);
    ~StartupSequence();

    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    // The steps in their order; those after the data hub's load run once it
    // has published. A second run in the same window repeats none of the
    // once-per-window decisions.
    void run();

    // The tab the window opens on: the remembered or the configured one,
    // renamed where an earlier version named it differently; Shows for
    // anything unknown, labels included.
    static SidebarItem resolveStartupTab(bool openOnLastUsed, const std::optional<std::string>& lastUsed,
                                         const std::string& startupTab);

    // The link as announced, or empty when it is not an https page of the
    // release host.
    static std::string checkedReleaseURL(const std::string& url);

private:
    void afterLoad();
    void checkForUpdate(const Settings& settings);
    void refreshLibraryNewCount();
    void decideWhatsNewAndResume();
    void applyStartupTab(const Settings& settings);

    ShellState& state_;
    platform::userdefaults::UserDefaults& defaults_;
    Services services_;
    std::string currentVersion_;
    bool didCheckWizard_ = false;
    bool didCheckWhatsNew_ = false;
    bool didApplyStartupTab_ = false;
    // Tells the posted answer whether this sequence is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::jthread updateCheck_;
    std::jthread libraryCount_;
};

}  // namespace quillary::ui
