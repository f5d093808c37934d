#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryUI/Navigation/YouTubeIntakeOutcome.hpp"
#include "QuillaryUI/YouTubeIntake.hpp"

namespace quillary::ui {

class AppNotificationCenter;
class RoutedQueue;
class ShellState;

// Turns the app-internal notifications that ask the main window to
// navigate, open a card, queue episodes, show a banner, push to Notion or
// take in a YouTube link into changes of the shell's state and calls on
// its services. Keeps no state of its own beyond the banner timers'
// bookkeeping. Main thread; slow work is the services' own business.
class AppShellNotificationHandlers : public QObject {
    Q_OBJECT
public:
    // Runs a task on the main thread after a delay.
    using After = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    // The app-wide objects, each as the calls the routes make of it. An
    // empty function is an object the shell has not created (yet); its
    // routes do nothing.
    struct Services {
        // The queue controller; none until it exists.
        std::function<RoutedQueue*()> queue;
        // The library view model selects the episode and its transcript.
        std::function<void(const std::string& guid)> selectLibraryEpisode;
        // The notification store: select a failure item, record a failure.
        std::function<void(const std::string& guid)> selectFailureItem;
        std::function<void(const std::string& title, const std::string& detail)> seedError;
        std::function<void(const std::string& url, bool success, const std::optional<std::string>& guid,
                           const std::string& detail)>
            seedYouTubeIntake;
        // The ingest coordinator polls every followed show, user-initiated.
        std::function<void()> refreshAll;
        // The full keyword scan with the terms the settings hold.
        std::function<void()> runWatchlistScan;
        // Pushes the guids to the target one after the other and records
        // each outcome in the notification centre.
        std::function<void(const std::vector<std::string>& guids, const std::string& target)> sendToIntegration;
        std::function<Settings()> settings;
        // The live data hub's intake fields and its reload.
        std::function<void(std::optional<YouTubeIntake>)> setYoutubeIntake;
        std::function<void(std::optional<std::string>)> setExplorerLoadRequest;
        std::function<void(std::function<void()> reloaded)> reloadLibrary;
        // Imports the video in the background; `done` runs on the main thread.
        std::function<void(const std::string& url, const Settings& settings,
                           std::function<void(YouTubeIntakeOutcome)> done)>
            extractAndSave;
        std::function<void()> bringWindowForward;
        // Runs after the routes changed the state, to redraw.
        std::function<void()> stateChanged;
    };

    static constexpr std::chrono::milliseconds bannerLifetime{2500};

    // Subscribes to `center`; follow-ups are posted there too. `after`
    // defaults to a single-shot timer.
    AppShellNotificationHandlers(ShellState& state, Services services, AppNotificationCenter& center,
                                 After after = {}, QObject* parent = nullptr);

    // The names this handler answers, in subscription order.
    static const std::vector<const char*>& names();

    // The shell fills in the objects as it creates them.
    Services& services() { return services_; }

    // True when the name is one of this handler's.
    bool handle(const QString& name, const QVariantMap& userInfo, const QVariant& object);

private:
    void openRepairTool(const QVariantMap& userInfo);
    void showWizard();
    void navigateToTab(const QVariantMap& userInfo);
    void enqueueAndShowQueue(const QVariantMap& userInfo);
    void enqueuePending(const std::vector<std::string>& guids, const std::set<std::string>& finished, bool upNext);
    void queueUnavailable(std::size_t count);
    void sendToIntegration(const QVariantMap& userInfo);
    void youTubeIntake(const QVariant& object);
    void youTubeIntakeInBackground(const std::string& link, const Settings& settings);
    void youTubeIntakeFinished(const std::string& link, const YouTubeIntakeOutcome& outcome);
    void youTubeIntakeOnAddTab(const std::string& link);
    void showLibraryTranscript(const QVariantMap& userInfo);
    void showFailedEpisode(const QVariantMap& userInfo);
    void showDeleted(const QVariantMap& userInfo);
    void showError(const QVariantMap& userInfo);
    void stateStoreUnavailable();
    void changed();

    ShellState& state_;
    Services services_;
    AppNotificationCenter& center_;
    After after_;
    // Which banner a timer put up: a timer clears only its own.
    std::uint64_t bannerSerial_ = 0;
};

}  // namespace quillary::ui
