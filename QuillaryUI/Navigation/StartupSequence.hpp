#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QuillaryCore/Distribution/UpdateChecker.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Tools/ManagedTool.hpp"
#include "QuillaryCore/Tools/ModelProvisioner.hpp"
#include "QuillaryUI/Navigation/SidebarItem.hpp"

namespace platform::userdefaults {
class UserDefaults;
}

namespace quillary::ui {

class ShellState;

// What the main window does when it first appears, step by step and each
// step after the one before has finished: log the system snapshot, apply
// background mode, install the quit drain, make the ingest coordinator,
// install the update hooks, load the data hub, release buffered deep
// links, wait for the queue, auto-start it, offer the Qwen3 model download,
// start the power and memory-pressure coordinators, check the external tools, run the keyword
// scan and the first maintenance pass, start the maintenance loop and the
// low-disk watch, refresh the status and the Library count, check for a
// newer release, decide once about the first-run wizard, What's New and a
// queue left paused by an update relaunch, apply the start tab, hand the
// queue its show names and artwork, trim and preload the image cache, set
// the queue's mode, start the automation daemon, the webhook and integration
// dispatchers and the observers. Main thread; work that blocks
// runs on a worker and comes back through MainQueue.
class StartupSequence {
public:
    using Done = std::function<void()>;

    // A step's object that does not exist leaves its function empty; the
    // step is then skipped. Functions that make an object make it only once:
    // a second run reuses it.
    struct Services {
        // The data hub's first load; calls its argument when it has published.
        std::function<void(Done loaded)> loadData;
        // The settings as the data hub holds them now.
        std::function<Settings()> currentSettings;
        std::function<void()> applyBackgroundMode;
        std::function<void()> installQuitDrainHandler;
        std::function<void()> createIngestCoordinator;
        std::function<void()> installUpdateHandlers;
        // Calls its argument once the queue controller has joined the window.
        std::function<void(Done joined)> awaitQueue;
        std::function<void(const Settings&)> autoStartQueue;
        // Blocks (the model's files): the Qwen3 model the settings' engine
        // needs and the machine lacks, or none.
        std::function<std::optional<ModelProvisioner>(const Settings&)> qwenProvisionerIfNeeded;
        std::function<void(ModelProvisioner)> startModelDownload;
        // The consent alert before a download the user has not agreed to.
        std::function<void(ModelProvisioner)> askQwenDownloadConsent;
        std::function<void()> startPowerCoordinator;
        // Once: pauses the queue while memory is short.
        std::function<void()> startMemoryPressureCoordinator;
        // Blocks (the tool folder): the required tools that are missing, in
        // the order yt-dlp, ffmpeg, ffprobe.
        std::function<std::vector<ManagedTool>()> missingRequiredTools;
        std::function<void(Done)> runWatchlistScan;
        std::function<void(Done)> runMaintenance;
        // Once per process, however many windows start.
        std::function<void()> startMaintenanceLoop;
        std::function<void()> startLowDiskWarning;
        std::function<void(Done)> refreshStatusSnapshot;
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
        // The queue's show names and artwork from the data hub's shows.
        std::function<void()> updateQueueDisplayMaps;
        std::function<void()> trimImageCache;
        std::function<void()> preloadArtwork;
        std::function<void(const Settings&)> applyQueueMode;
        // The daily check's daemon; calls its argument once it has started,
        // or at once when it does not start.
        std::function<void(Done)> startAutomationDaemon;
        // Each once per window: events to the user's webhooks, and finished
        // transcripts to Notion when its automatic push is on.
        std::function<void()> startWebhookDispatcher;
        std::function<void()> startIntegrationDispatcher;
        std::function<void()> startObservers;
        // Runs after a value of the state changed off the sequence's own run.
        std::function<void()> stateChanged;
    };

    // Where release pages may point: https on this host only.
    static constexpr const char* releaseHost = "github.com";
    static constexpr const char* qwenDownloadConsentedKey = "qwenDownloadConsented";

    StartupSequence(ShellState& state, platform::userdefaults::UserDefaults& defaults, Services services,
                    std::string currentVersion);
    ~StartupSequence();

    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    // The steps in their order. A second run in the same window repeats
    // none of the once-per-window decisions.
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
    using Step = std::function<void(Done next)>;

    std::vector<Step> steps();
    void advance(std::shared_ptr<std::vector<Step>> remaining, std::size_t index);
    // `work` on a worker, then `deliver` on the main thread while the sequence lives.
    template <typename Value>
    void offMainThread(std::function<Value()> work, std::function<void(Value)> deliver);

    Settings settings() const;
    void offerQwenDownload(Done next);
    void checkTools(Done next);
    void checkForUpdate(const Settings& settings);
    void refreshLibraryNewCount(Done next);
    void decideFirstRunWizard();
    void decideWhatsNewAndResume();
    void applyStartupTab(const Settings& settings);

    ShellState& state_;
    platform::userdefaults::UserDefaults& defaults_;
    Services services_;
    std::string currentVersion_;
    bool didCheckWizard_ = false;
    bool didCheckWhatsNew_ = false;
    bool didApplyStartupTab_ = false;
    // Tells posted answers whether this sequence is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::jthread> workers_;
};

}  // namespace quillary::ui
