#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/SerialQueue.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/Pipeline.hpp"
#include "QuillaryCore/Pipeline/QueueRunState.hpp"
#include "QuillaryCore/Pipeline/QueueRunnerItem.hpp"
#include "QuillaryCore/Pipeline/QueueWorker.hpp"
#include "QuillaryCore/Pipeline/WorkerConfig.hpp"
#include "QuillaryCore/State/StateReader.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// The main-thread object through which the interface drives the queue. For
// each run it assembles a fresh Pipeline and QueueWorker, starts the worker,
// and follows the run through the event bus. It never throws and never waits
// for the worker: calls into the worker are posted through MainQueue, and
// the event and poll threads hand their work to the main thread the same way.
// It never touches the database on the main thread either: the rows are read
// through the read-only reader on its own threads and posted as a finished
// list. Every member is used on the main thread only.
class QueueRunner {
public:
    using Callback = std::function<void()>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // What a run is built from.
    struct RunSetup {
        StateStore store;
        // The run's items are read through it, off the main thread.
        StateReader reader;
        std::shared_ptr<EpisodeDownloader> downloader;
        std::shared_ptr<Transcriber> transcriber;
        std::shared_ptr<ImageOCRProcessor> ocrProcessor;
        std::shared_ptr<LibraryWriter> libraryWriter;
        std::string queueOrder = "oldest_first";
        WorkerConfig config{1, TaskQoS::utility};
        std::chrono::nanoseconds pollInterval{500'000'000};
        std::optional<std::vector<std::string>> restrictToSlugs{};
        QueueWorker::DiskSpaceCheck diskSpaceFull{};
        std::shared_ptr<Diarizer> diarizer{};
        QueueWorker::SlugsProvider excludedSlugsProvider{};
        InstagramReResolver reResolveInstagramURL{};
        YouTubeCaptionFetch captionFetch{};
        // Where the force-transcribe flags live; the user's preferences when absent.
        std::optional<ForceTranscribeStore> forceStore{};
    };

    // The bus must outlive the runner.
    explicit QueueRunner(EventBus& bus, Clock clock = std::chrono::system_clock::now);
    // Cancels the event and poll threads; waits for a worker still draining.
    ~QueueRunner();
    QueueRunner(const QueueRunner&) = delete;
    QueueRunner& operator=(const QueueRunner&) = delete;

    Callback onItemsChanged;
    Callback onRunStateChanged;
    // A full-queue run drained without finishing anything although it had items.
    Callback onRunFinishedNoOp;

    const std::vector<QueueRunnerItem>& items() const { return items_; }
    QueueRunState runState() const { return runState_; }
    std::optional<std::chrono::system_clock::time_point> runStartedAt() const { return runStartedAt_; }
    std::int64_t completedInRun() const { return completedInRun_; }

    // Run control.
    void start(RunSetup setup);
    // First call pauses gracefully; a second while still pausing stops the runs.
    void pause();
    void resume();
    void stop();
    void applyConfig(const WorkerConfig& config);

    // Replaces the items with the active rows, at any time: the rows are read
    // on a thread of the runner's and the items replaced on the main thread,
    // where `loaded` runs next.
    void load(StateReader reader, Callback loaded = {});
    // The reader for load() and the runs, query-only on the library file. Its
    // reads wait a moment for a lock another connection holds (the instant
    // one that a closing connection takes included): a failed load shows an
    // empty queue until the next load, and a failed read at the end of a run
    // leaves its last rows standing. The wait stays short, since stopping a
    // run joins the threads that read.
    static StateReader openReader(const std::filesystem::path& databaseURL);

    // Estimates, computed on demand.
    std::optional<double> elapsedSeconds() const;
    std::optional<double> avgSecondsPerEpisode() const;
    std::optional<double> estimatedSecondsPerEpisode() const;
    std::optional<double> etaSeconds() const;
    std::string elapsedFormatted() const;
    std::string avgPerEpisodeFormatted() const;
    std::string etaFormatted() const;
    std::string finishFormatted() const;
    std::optional<std::string> finishTimeFormatted() const;
    std::string startedFormatted() const;
    std::string rowEtaFormatted(std::optional<double> progress) const;

    // The estimate rules on their inputs: E elapsed seconds, C completed, P
    // pending items and M the largest progress fraction.
    static std::optional<double> estimatedSecondsPerEpisode(std::optional<double> elapsed, std::int64_t completed,
                                                            std::optional<double> maxProgress);
    static std::optional<double> etaSeconds(std::optional<double> elapsed, std::int64_t completed,
                                            std::int64_t pending, std::optional<double> maxProgress);
    // 1h 2m, 2m 5s, 42s; fractions of a second dropped.
    static std::string formatDuration(double seconds);
    // Priority first, then back-catalogue sequence (rows with one first),
    // then publication date text; stable.
    static void sortInQueueOrder(std::vector<Episode>& rows);

private:
    class BackgroundThreads;

    // None when the read failed; the failure is logged with `failureMessage`.
    static std::optional<std::vector<Episode>> readRows(StateReader reader, const char* failureMessage);
    void replaceItems(const std::vector<Episode>& rows);
    void refreshItems(const std::vector<Episode>& rows);
    // `rows` are those read after the event arrived, when it ends the run.
    void handleRunEvent(const Event& event, const std::optional<std::vector<Episode>>& rows);
    void handleQueueEvent(const Event& event);
    void handleProgressEvent(const Event& event);
    void subscribeToEvents(const StateReader& reader);
    void startPolling(std::chrono::nanoseconds interval, const StateReader& reader);
    void cancelBackgroundTasks();
    // Keeps a dropped worker until its drain has ended, so that letting it
    // go never makes the main thread wait.
    void retireWorker();
    void releaseIdleWorkers();
    void setRunState(QueueRunState state);
    void notify(const Callback& callback) const;
    // Posts `body` to the main thread; it runs only while the runner lives.
    static void postToMain(std::weak_ptr<QueueRunner*> handle, std::function<void(QueueRunner&)> body);
    std::int64_t pendingCount() const;
    std::optional<double> maxProgress() const;

    EventBus& bus_;
    Clock clock_;
    std::vector<QueueRunnerItem> items_;
    QueueRunState runState_ = QueueRunState::stopped;
    std::optional<std::chrono::system_clock::time_point> runStartedAt_;
    std::int64_t completedInRun_ = 0;
    std::shared_ptr<QueueWorker> worker_;
    std::vector<std::shared_ptr<QueueWorker>> retiredWorkers_;
    std::optional<StateReader> activeReader_;
    std::map<std::string, double> progressByGuid_;
    std::map<std::string, std::string> phaseByGuid_;
    std::size_t itemsCountAtRunStart_ = 0;
    bool lastRunWasManual_ = true;
    // Lets posted tasks find out whether the runner still exists.
    std::shared_ptr<QueueRunner*> self_;
    std::unique_ptr<BackgroundThreads> lifecycleTask_;
    std::unique_ptr<BackgroundThreads> progressTask_;
    std::unique_ptr<BackgroundThreads> pollTask_;
    // One long-lived thread for the reads of load(), in call order.
    std::unique_ptr<platform::concurrency::SerialQueue> loadQueue_ =
        std::make_unique<platform::concurrency::SerialQueue>();
};

}  // namespace quillary
