#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Pipeline/Diarizer.hpp"
#include "QuillaryCore/Pipeline/EpisodeDownloader.hpp"
#include "QuillaryCore/Pipeline/ImageOCRProcessor.hpp"
#include "QuillaryCore/Pipeline/LibraryWriter.hpp"
#include "QuillaryCore/Pipeline/QueueRunState.hpp"
#include "QuillaryCore/Pipeline/QueueRunnerItem.hpp"
#include "QuillaryCore/Pipeline/WorkerConfig.hpp"
#include "QuillaryCore/Power/PowerCoordinator.hpp"
#include "QuillaryCore/State/StateReader.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"
#include "QuillaryUI/Navigation/RoutedQueue.hpp"
#include "QuillaryUI/Navigation/ShellQueue.hpp"
#include "QuillaryUI/Screens/Queue/QueueControlling.hpp"
#include "QuillaryUI/Screens/Queue/QueueItem.hpp"
#include "QuillaryUI/Screens/Queue/QueueRows.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

// Declared only: their headers have members named `emit`, which Qt's
// keyword would rewrite. Sources include them before any Qt header.
namespace quillary {
class EventBus;
class QueueRunner;
}  // namespace quillary

namespace quillary::ui {

// The help text of a run state, in the interface language.
QString bandHelp(QueueRunState state);

// The interface's hold on the episode queue, one per main window: it owns
// the queue runner and the engine chain, runs, pauses and stops the queue,
// keeps Up Next and the deferred episodes, turns run outcomes into
// app-internal notifications, and publishes the rows and run figures the
// queue views show. It lives on the interface thread and never waits there:
// every database read and write runs on its own serial worker and comes back
// as a queued call, so operations return at once and their effect reaches
// the published values a moment later. Failures never reach the caller; they
// are logged and the lists reloaded, so the views show what was stored.
// Hold it in a shared_ptr (the shell and the ingest coordinator keep weak
// references).
class QueueController : public QObject,
                        public ShellQueue,
                        public RoutedQueue,
                        public QueueControlling,
                        public QueuePowerControlling {
    Q_OBJECT
public:
    // What `assigned` names: every published value.
    enum class Property {
        items, deferredItems, runState, started, elapsed, avgPerEp, eta, finish, avgSecondsPerEpisode, finishTime
    };
    Q_ENUM(Property)

    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // What a controller is built from.
    struct Parts {
        StateStore store;
        // The rows are read through it (QueueRunner::openReader makes it).
        // None over the in-memory store of an unavailable library, whose
        // queue then stays empty.
        std::optional<StateReader> reader;
        std::shared_ptr<EpisodeDownloader> downloader;
        std::shared_ptr<Transcriber> transcriber;
        std::shared_ptr<ImageOCRProcessor> ocrProcessor;
        std::shared_ptr<LibraryWriter> libraryWriter;
        std::shared_ptr<Diarizer> diarizer;
        // False over the in-memory store: runs are refused.
        bool stateStoreAvailable = true;
    };

    // Reclaims episodes a previous process left in flight, loads the rows and
    // starts following finished transcripts and full disks. The bus must
    // outlive the controller. `clock` times the notices (the disk-full
    // throttle, the retry back-off); the run figures keep the system clock.
    QueueController(EventBus& bus, Parts parts, Clock clock = std::chrono::system_clock::now);
    ~QueueController() override;
    QueueController(const QueueController&) = delete;
    QueueController& operator=(const QueueController&) = delete;

    // The production parts from settings.yaml, the machine and state.sqlite
    // (the in-memory store, unavailable, when that cannot be opened). Blocks:
    // run it off the interface thread.
    static Parts assembleProduction();
    // The main window's way in: assembles on a worker and hands the new
    // controller to `ready` on the interface thread (not after `context` is gone).
    static void createProduction(EventBus& bus, QObject* context,
                                 std::function<void(std::shared_ptr<QueueController>)> ready);
    // A controller that processes nothing, for a queue screen showing a fixed model.
    static std::shared_ptr<QueueController> makeNoOp();

    // Published values; `assigned` tells of every assignment.
    const std::vector<QueueItem>& items() const { return items_; }
    const std::vector<QueueItem>& deferredItems() const { return deferredItems_; }
    QueueRunState runState() const override { return runState_; }
    const std::string& started() const { return started_; }
    const std::string& elapsed() const { return elapsed_; }
    const std::string& avgPerEp() const { return avgPerEp_; }
    const std::string& eta() const { return eta_; }
    const std::string& finish() const { return finish_; }
    std::optional<double> avgSecondsPerEpisode() const { return avgSecondsPerEpisode_; }
    const std::optional<std::string>& finishTime() const { return finishTime_; }

    bool stateStoreAvailable() const { return stateStoreAvailable_; }
    bool isAvailable() const override { return stateStoreAvailable_; }
    bool isRunning() const override { return runState_ == QueueRunState::running; }
    std::int64_t completedInRun() const;
    const WorkerConfig& workerConfig() const { return workerConfig_; }

    // Run control. A start while the run is still pausing or paused resumes
    // that run, so there is never a second worker beside the first.
    void start(const std::optional<std::vector<std::string>>& restrictToSlugs) override;
    // A first pause lets running episodes finish, a second stops them.
    void pause() override;
    void resume() override;
    void stop() override;
    // Puts the episode first and starts the queue unless it runs. A one-off
    // episode opens its transcript when it finishes.
    void enqueueFrontAndStart(const std::string& guid, bool oneOff) override;
    // Once at launch: starts a non-empty stopped queue after the settings' delay.
    void autoStartIfEnabled(const Settings& settings);
    // The worker's concurrency and priority for the app mode; reaches a running worker.
    void applyMode(bool isPower, int manualConcurrency);
    // The queue stops once this episode has left it; a later call replaces the target.
    void stopQueueAfter(const std::string& guid) override;
    // Records an orderly quit, in the background.
    void markCleanShutdown();

    // Rows: reload from the library, and the show maps the rows draw from.
    void refresh();
    void reloadSnapshot() override { refresh(); }
    void updateArtworkMap(std::map<std::string, std::string> artworkBySlug);
    void updateDisplayNameMap(std::map<std::string, std::string> displayNameBySlug);

    // Up Next. Empty lists do nothing, except for the reorder.
    void addToUpNext(const std::vector<std::string>& guids) override;
    void playNext(const std::vector<std::string>& guids);
    void removeFromUpNext(const std::vector<std::string>& guids);
    void reorderUpNext(const std::vector<std::string>& orderedGuids);

    // Deferring (parked out of the queue), bringing back, removing for good.
    void removeFromQueue(const std::vector<std::string>& guids);
    void reinstate(const std::vector<std::string>& guids);
    void reinstateToUpNext(const std::vector<std::string>& guids);
    void finalRemove(const std::vector<std::string>& guids);

    // Enqueues in front and opens the first guid's transcript once, when the
    // last of them has finished.
    void enqueueBatchAndRouteOnComplete(const std::vector<std::string>& guids) override;
    // Those of the guids that are done, handed to `result` on the interface thread.
    void finishedGuids(const std::vector<std::string>& guids,
                       std::function<void(std::set<std::string>)> result) override;

    // What the main window's badge and menus read.
    std::optional<std::string> firstInProgressGuid() const override;
    int doneThisRun() const override;
    int remainingCount() const override;

    // For tests: returns once the database work asked for so far has ended
    // (its results are then posted, not yet delivered).
    void waitForBackgroundWork();

signals:
    void assigned(QueueController::Property property);

private:
    // Database work, in call order, off the interface thread; `deliver` gets
    // its value back on the interface thread.
    template <typename Work, typename Deliver>
    void inBackground(Work work, Deliver deliver) {
        database_.run(this, std::move(work), std::move(deliver));
    }
    void reclaimOrphans();
    // `loaded` runs once the runner holds the reloaded rows.
    void reload(std::function<void()> loaded = {});
    void syncItems();
    void loadDeferred();
    void checkStopAfter();
    void syncRunState();
    void startStatsRefresh();
    void syncStats();
    void setRunState(QueueRunState state);
    // False, with the refusal line, when the library cannot be read or written.
    bool canRun(const char* action) const;
    // A write of the Up Next block: logged on failure, then reloaded.
    void writeUpNext(std::function<void(StateStore&)> write, const char* failureMessage);
    // Deferring and removing: one status write per guid, a failure not
    // stopping the rest; the successes leave the one-off bookkeeping.
    void setStatusOfEach(const std::vector<std::string>& guids, EpisodeStatus status, const char* failureMessage,
                         const char* doneMessage, bool listGuids);
    void dropFromOneOffs(const std::string& guid);
    void startObserving(std::string_view eventType, void (QueueController::*handler)(const Event&));
    void routeFinished(const Event& event);
    void handleDiskFullEvent(const Event& event);
    void handleDiskFull();
    void handleRunFinishedNoOp();
    void notify(Property property) { emit assigned(property); }

    EventBus& bus_;
    Clock clock_;
    StateStore store_;
    std::optional<StateReader> reader_;
    std::shared_ptr<EpisodeDownloader> downloader_;
    std::shared_ptr<Transcriber> transcriber_;
    std::shared_ptr<ImageOCRProcessor> ocrProcessor_;
    std::shared_ptr<LibraryWriter> libraryWriter_;
    std::shared_ptr<Diarizer> diarizer_;
    bool stateStoreAvailable_ = true;

    std::vector<QueueItem> items_;
    std::vector<QueueItem> deferredItems_;
    QueueRunState runState_ = QueueRunState::stopped;
    std::string started_ = "\u2014";
    std::string elapsed_ = "\u2014";
    std::string avgPerEp_ = "\u2014";
    std::string eta_ = "\u2014";
    std::string finish_ = "\u2014";
    std::optional<double> avgSecondsPerEpisode_;
    std::optional<std::string> finishTime_;

    WorkerConfig workerConfig_{1, TaskQoS::utility};
    std::unique_ptr<QueueRunner> runner_;
    QTimer statsTimer_;
    QueueShowMaps showMaps_;
    std::set<std::string> oneOffGuids_;
    std::set<std::string> oneOffBatch_;
    std::optional<std::string> oneOffBatchFirstGuid_;
    std::optional<std::chrono::system_clock::time_point> lastDiskFullBanner_;
    std::optional<std::string> stopAfterGuid_;

    // Last: the observers and the database worker stop before the state they report into goes.
    std::vector<std::jthread> observers_;
    BackgroundTasks database_{true};
};

}  // namespace quillary::ui
