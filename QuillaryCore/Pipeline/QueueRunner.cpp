#include "QuillaryCore/Pipeline/QueueRunner.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "Platform/Concurrency/MainQueue.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventType.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "QueueRunner";

}  // namespace

// Threads that feed the main thread, stopped and joined together. Each only
// waits for events or a timer and posts; joining them is brief.
class QueueRunner::BackgroundThreads {
public:
    void add(std::function<void(std::stop_token)> body) { threads_.emplace_back(std::move(body)); }
    ~BackgroundThreads() {
        for (auto& thread : threads_) thread.request_stop();
    }

private:
    std::vector<std::jthread> threads_;
};

QueueRunner::QueueRunner(EventBus& bus, Clock clock)
    : bus_(bus), clock_(std::move(clock)), self_(std::make_shared<QueueRunner*>(this)) {}

QueueRunner::~QueueRunner() {
    cancelBackgroundTasks();
    self_.reset();
    if (worker_) worker_->stop();
    for (auto& retired : retiredWorkers_) retired->stop();
}

void QueueRunner::start(RunSetup setup) {
    if (runState_ == QueueRunState::running) return;
    releaseIdleWorkers();
    ForceTranscribeStore forceStore = setup.forceStore ? *setup.forceStore : ForceTranscribeStore::standard();
    Pipeline pipeline(setup.store, setup.downloader, setup.transcriber, setup.ocrProcessor, setup.libraryWriter, &bus_,
                      std::move(forceStore), setup.diarizer, setup.reResolveInstagramURL, setup.captionFetch);
    auto worker = std::make_shared<QueueWorker>(setup.store, std::move(pipeline), setup.queueOrder,
                                                setup.config.concurrencyLimit, setup.config.taskQoS, bus_,
                                                setup.restrictToSlugs, setup.diskSpaceFull,
                                                setup.excludedSlugsProvider);
    retireWorker();
    worker_ = worker;
    activeReader_ = setup.reader;
    runState_ = QueueRunState::running;
    runStartedAt_ = clock_();
    completedInRun_ = 0;
    itemsCountAtRunStart_ = items_.size();
    lastRunWasManual_ = !setup.restrictToSlugs.has_value();
    Log::info(kComponent, "Queue run started",
              {{"concurrency", std::to_string(setup.config.concurrencyLimit)},
               {"qos", std::string(rawValue(setup.config.taskQoS))},
               {"order", setup.queueOrder},
               {"pending", std::to_string(items_.size())}});
    notify(onRunStateChanged);
    subscribeToEvents(setup.reader);
    startPolling(setup.pollInterval, setup.reader);
    platform::concurrency::MainQueue::post([worker] { worker->start(); });
}

void QueueRunner::pause() {
    if (!worker_) return;
    std::shared_ptr<QueueWorker> worker = worker_;
    if (runState_ == QueueRunState::running) {
        runState_ = QueueRunState::pausing;
        Log::info(kComponent, "Queue pausing (graceful)");
        notify(onRunStateChanged);
        platform::concurrency::MainQueue::post([worker] { worker->pause(); });
    } else if (runState_ == QueueRunState::pausing) {
        runState_ = QueueRunState::paused;
        Log::info(kComponent, "Queue paused (immediate stop)");
        notify(onRunStateChanged);
        platform::concurrency::MainQueue::post([worker] { worker->stopImmediately(); });
    }
}

void QueueRunner::resume() {
    if (!worker_ || (runState_ != QueueRunState::pausing && runState_ != QueueRunState::paused)) return;
    runState_ = QueueRunState::running;
    Log::info(kComponent, "Queue resumed");
    notify(onRunStateChanged);
    std::shared_ptr<QueueWorker> worker = worker_;
    platform::concurrency::MainQueue::post([worker] { worker->resume(); });
}

void QueueRunner::stop() {
    Log::info(kComponent, "Queue stopped by user", {{"complete", std::to_string(completedInRun_)}});
    cancelBackgroundTasks();
    std::shared_ptr<QueueWorker> worker = worker_;
    retireWorker();
    activeReader_.reset();
    runState_ = QueueRunState::stopped;
    notify(onRunStateChanged);
    if (worker) platform::concurrency::MainQueue::post([worker] { worker->stop(); });
}

void QueueRunner::applyConfig(const WorkerConfig& config) {
    postToMain(self_, [config](QueueRunner& runner) {
        if (runner.worker_) runner.worker_->applyConfig(config);
    });
}

void QueueRunner::subscribeToEvents(const StateReader& reader) {
    lifecycleTask_.reset();
    progressTask_.reset();
    // Subscribed here, before the worker starts, so no event of the run is missed.
    auto runEvents = std::make_shared<EventStream>(bus_.subscribe(EventMatcher::prefix("run.")));
    auto queueEvents = std::make_shared<EventStream>(bus_.subscribe(EventMatcher::prefix("queue.")));
    auto progressEvents =
        std::make_shared<EventStream>(bus_.subscribe(EventMatcher::exact(std::string(EventType::episodeProgress))));

    std::weak_ptr<QueueRunner*> handle = self_;
    auto forward = [handle](std::shared_ptr<EventStream> stream, void (QueueRunner::*handler)(const Event&)) {
        return [handle, stream, handler](std::stop_token stop) {
            while (std::optional<Event> event = stream->next(stop)) {
                postToMain(handle, [handler, event = std::move(*event)](QueueRunner& runner) { (runner.*handler)(event); });
            }
        };
    };
    // The rows of a drained run are read here, so the main thread only takes the list.
    auto forwardRunEvents = [handle, runEvents, reader](std::stop_token stop) {
        while (std::optional<Event> event = runEvents->next(stop)) {
            std::optional<std::vector<Episode>> rows;
            if (event->type == EventType::runFinished) {
                rows = readRows(reader, "QueueRunner.refresh: DB read failed — keeping last snapshot");
            }
            postToMain(handle, [event = std::move(*event), rows = std::move(rows)](QueueRunner& runner) {
                runner.handleRunEvent(event, rows);
            });
        }
    };
    lifecycleTask_ = std::make_unique<BackgroundThreads>();
    lifecycleTask_->add(forwardRunEvents);
    lifecycleTask_->add(forward(queueEvents, &QueueRunner::handleQueueEvent));
    progressTask_ = std::make_unique<BackgroundThreads>();
    progressTask_->add(forward(progressEvents, &QueueRunner::handleProgressEvent));
}

void QueueRunner::startPolling(std::chrono::nanoseconds interval, const StateReader& reader) {
    pollTask_.reset();
    pollTask_ = std::make_unique<BackgroundThreads>();
    std::weak_ptr<QueueRunner*> handle = self_;
    pollTask_->add([handle, interval, reader](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any timer;
        std::unique_lock guard(lock);
        while (!timer.wait_for(guard, stop, interval, [] { return false; }) && !stop.stop_requested()) {
            auto rows = readRows(reader, "QueueRunner.refresh: DB read failed — keeping last snapshot");
            postToMain(handle, [rows = std::move(rows)](QueueRunner& runner) {
                runner.releaseIdleWorkers();
                // Rows read after the run ended belong to no run.
                if (rows && runner.activeReader_) runner.refreshItems(*rows);
            });
        }
    });
}

void QueueRunner::cancelBackgroundTasks() {
    lifecycleTask_.reset();
    progressTask_.reset();
    pollTask_.reset();
    progressByGuid_.clear();
    phaseByGuid_.clear();
}

void QueueRunner::handleRunEvent(const Event& event, const std::optional<std::vector<Episode>>& rows) {
    if (event.type != EventType::runFinished) return;
    Log::info(kComponent, "Queue drained naturally", {{"complete", std::to_string(completedInRun_)}});
    if (activeReader_ && rows) refreshItems(*rows);
    const bool noOp = itemsCountAtRunStart_ >= 1 && completedInRun_ == 0;
    cancelBackgroundTasks();
    retireWorker();
    activeReader_.reset();
    runState_ = QueueRunState::stopped;
    notify(onRunStateChanged);
    if (!noOp) return;
    const LogContext context{{"itemsAtStart", std::to_string(itemsCountAtRunStart_)}};
    if (lastRunWasManual_) {
        Log::info(kComponent, "Queue drained with 0 completed despite pending work at start", context);
        notify(onRunFinishedNoOp);
    } else {
        Log::debug(kComponent,
                   "Daemon auto-claim run drained with 0 completed — not surfacing (unrelated pending work elsewhere)",
                   context);
    }
}

void QueueRunner::handleQueueEvent(const Event& event) {
    if (event.type == EventType::queuePaused) {
        if (runState_ == QueueRunState::running || runState_ == QueueRunState::pausing) {
            runState_ = QueueRunState::paused;
            notify(onRunStateChanged);
        }
    } else if (event.type == EventType::queueResumed) {
        if (runState_ != QueueRunState::running) {
            runState_ = QueueRunState::running;
            notify(onRunStateChanged);
        }
    }
}

void QueueRunner::retireWorker() {
    if (worker_) retiredWorkers_.push_back(std::move(worker_));
    worker_.reset();
}

void QueueRunner::releaseIdleWorkers() {
    std::erase_if(retiredWorkers_, [](const std::shared_ptr<QueueWorker>& worker) { return worker->isIdle(); });
}

void QueueRunner::notify(const Callback& callback) const {
    if (callback) callback();
}

void QueueRunner::postToMain(std::weak_ptr<QueueRunner*> handle, std::function<void(QueueRunner&)> body) {
    platform::concurrency::MainQueue::post([handle, body = std::move(body)] {
        if (auto runner = handle.lock()) body(**runner);
    });
}

}  // namespace quillary
