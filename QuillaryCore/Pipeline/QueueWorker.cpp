#include "QuillaryCore/Pipeline/QueueWorker.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Platform/Concurrency/ThreadPriority.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "QueueWorker";

// User-initiated work runs at normal priority, utility a little below,
// everything else as background work.
int nicenessOf(TaskQoS qos) {
    switch (qos) {
        case TaskQoS::userInteractive:
        case TaskQoS::userInitiated: return 0;
        case TaskQoS::utility: return 5;
        case TaskQoS::background:
        case TaskQoS::unspecified: return 10;
    }
    return 10;
}

}  // namespace

// The pipeline runs of one drain. A finished run's thread is joined before
// the next run starts, so however long the drain, it holds no more threads
// than the concurrency limit. The count of runs in flight and the finished
// marks are guarded by the worker's lock; the thread list has a lock of its
// own, so a stop request (which may arrive from any thread, the worker's lock
// held or not) reaches every run, also one started just after it.
class QueueWorker::RunGroup {
public:
    // `threadCount` is the worker's tally of run threads, under its lock.
    RunGroup(std::mutex& workerLock, std::condition_variable_any& changed, std::size_t& threadCount)
        : workerLock_(workerLock), changed_(changed), threadCount_(threadCount) {}
    // Every run has finished by now (the drain waits for them).
    ~RunGroup() {
        std::size_t joined = 0;
        {
            std::lock_guard guard(threadsLock_);
            for (Run& run : runs_) run.thread.join();
            joined = runs_.size();
        }
        std::lock_guard worker(workerLock_);
        threadCount_ -= joined;
    }

    // With the worker's lock held.
    std::size_t active() const { return active_; }

    // With the worker's lock held.
    void start(std::function<void(std::stop_token)> body) {
        std::lock_guard guard(threadsLock_);
        joinFinishedRuns();
        ++active_;
        ++threadCount_;
        Run& run = runs_.emplace_back();
        run.thread = std::jthread([this, &run, body = std::move(body)](std::stop_token stop) {
            body(std::move(stop));
            {
                std::lock_guard finished(workerLock_);
                --active_;
                run.finished = true;
            }
            changed_.notify_all();
        });
        if (stopped_) run.thread.request_stop();
    }

    void stopAll() {
        std::lock_guard guard(threadsLock_);
        stopped_ = true;
        for (Run& run : runs_) run.thread.request_stop();
    }

private:
    struct Run {
        std::jthread thread;
        bool finished = false;  // worker's lock
    };

    // Both locks held. A finished run's thread has only its return left, so
    // the join is brief.
    void joinFinishedRuns() {
        for (auto it = runs_.begin(); it != runs_.end();) {
            if (!it->finished) {
                ++it;
                continue;
            }
            it->thread.join();
            it = runs_.erase(it);
            --threadCount_;
        }
    }

    std::mutex& workerLock_;
    std::condition_variable_any& changed_;
    std::size_t& threadCount_;
    std::size_t active_ = 0;
    std::mutex threadsLock_;
    std::list<Run> runs_;
    bool stopped_ = false;
};

QueueWorker::QueueWorker(StateStore store, Pipeline pipeline, std::string queueOrder, int concurrencyLimit,
                         TaskQoS taskQoS, EventBus& bus, std::optional<std::vector<std::string>> restrictToSlugs,
                         DiskSpaceCheck diskSpaceFull, SlugsProvider excludedSlugsProvider)
    : store_(std::move(store)),
      pipeline_(std::move(pipeline)),
      queueOrder_(std::move(queueOrder)),
      bus_(bus),
      restrictToSlugs_(std::move(restrictToSlugs)),
      diskSpaceFull_(std::move(diskSpaceFull)),
      excludedSlugsProvider_(std::move(excludedSlugsProvider)),
      concurrencyLimit_(std::max(concurrencyLimit, 1)),
      taskQoS_(taskQoS) {
    if (restrictToSlugs_ && !restrictToSlugs_->empty()) {
        Log::info(kComponent, "QueueWorker init: daemon-scoped claim",
                  {{"shows", StringPieces::join(*restrictToSlugs_, ",")}});
    }
}

QueueWorker::~QueueWorker() {
    std::list<Drain> remaining;
    {
        std::lock_guard guard(lock_);
        shuttingDown_ = true;
        currentDrain_ = 0;
        remaining.swap(drains_);
    }
    changed_.notify_all();
    for (Drain& drain : remaining) {
        drain.thread.request_stop();
        drain.thread.join();
    }
}

bool QueueWorker::isRunning() const {
    std::lock_guard guard(lock_);
    return isRunning_;
}

bool QueueWorker::isPaused() const {
    std::lock_guard guard(lock_);
    return isPaused_;
}

std::size_t QueueWorker::runThreadCount() const {
    std::lock_guard guard(lock_);
    return runThreadCount_;
}

bool QueueWorker::isIdle() const {
    std::lock_guard guard(lock_);
    return std::all_of(drains_.begin(), drains_.end(), [](const Drain& drain) { return drain.ended; });
}

void QueueWorker::start() {
    reapEndedDrains();
    std::lock_guard guard(lock_);
    if (isRunning_) {
        Log::debug(kComponent, "QueueWorker.start() called while already running — ignored");
        return;
    }
    Log::info(kComponent, "QueueWorker starting drain",
              {{"concurrency", std::to_string(concurrencyLimit_)},
               {"qos", std::string(rawValue(taskQoS_))},
               {"order", queueOrder_}});
    claimAgainLocked();
}

void QueueWorker::pause() {
    {
        std::lock_guard guard(lock_);
        if (!isRunning_ || isPaused_) return;
        isPaused_ = true;
        // A resume the drain never saw a pause for is over.
        resumeRequested_ = false;
    }
    changed_.notify_all();
    emit(EventType::queuePaused);
}

void QueueWorker::resume() {
    reapEndedDrains();
    {
        std::lock_guard guard(lock_);
        if (!isPaused_) return;
        claimAgainLocked();
    }
    changed_.notify_all();
    emit(EventType::queueResumed);
}

void QueueWorker::stop() {
    std::lock_guard guard(lock_);
    for (Drain& drain : drains_) {
        if (drain.id == currentDrain_) drain.thread.request_stop();
    }
    currentDrain_ = 0;
    isRunning_ = false;
    isPaused_ = false;
    resumeRequested_ = false;
}

// The drain stays current while its cancelled runs put their episodes back,
// so a resume in the meantime waits for it (claimAgainLocked).
void QueueWorker::stopImmediately() {
    {
        std::lock_guard guard(lock_);
        for (Drain& drain : drains_) {
            if (drain.id == currentDrain_) drain.thread.request_stop();
        }
        isRunning_ = false;
        isPaused_ = true;
        resumeRequested_ = false;
    }
    changed_.notify_all();
    emit(EventType::queuePaused);
}

void QueueWorker::applyConfig(const WorkerConfig& config) {
    {
        std::lock_guard guard(lock_);
        concurrencyLimit_ = std::max(config.concurrencyLimit, 1);
        taskQoS_ = config.taskQoS;
    }
    changed_.notify_all();
}

void QueueWorker::claimAgainLocked() {
    isRunning_ = true;
    isPaused_ = false;
    if (currentDrain_ != 0) {
        resumeRequested_ = true;
        return;
    }
    resumeRequested_ = false;
    spawnDrainLocked();
}

void QueueWorker::spawnDrainLocked() {
    if (shuttingDown_) return;
    const std::uint64_t id = ++lastDrainID_;
    currentDrain_ = id;
    Drain& drain = drains_.emplace_back();
    drain.id = id;
    const TaskQoS qos = taskQoS_;
    drain.thread = std::jthread([this, id, qos](std::stop_token stop) {
        platform::concurrency::setCurrentThreadNiceness(nicenessOf(qos));
        runDrain(std::move(stop), id);
    });
}

void QueueWorker::reapEndedDrains() {
    std::list<Drain> ended;
    {
        std::lock_guard guard(lock_);
        for (auto it = drains_.begin(); it != drains_.end();) {
            auto next = std::next(it);
            if (it->ended) ended.splice(ended.end(), drains_, it);
            it = next;
        }
    }
    // Leaving scope joins them, outside the lock; each has already passed
    // its last use of the worker's state, so the wait is brief.
}

void QueueWorker::runDrain(std::stop_token stop, std::uint64_t id) {
    const DrainExit exit = drain(stop);
    if (finishDrain(id, exit)) emit(EventType::runFinished);
    std::lock_guard guard(lock_);
    for (Drain& drain : drains_) {
        if (drain.id == id) drain.ended = true;
    }
}

bool QueueWorker::finishDrain(std::uint64_t id, DrainExit exit) {
    std::lock_guard guard(lock_);
    if (currentDrain_ != id) return false;
    isRunning_ = false;
    currentDrain_ = 0;
    // A drain that finished claimed all there was; one that paused (or was
    // stopped by an immediate pause) hands over to the resume asked for meanwhile.
    const bool resume = resumeRequested_ && exit != DrainExit::finished;
    resumeRequested_ = false;
    if (resume) {
        Log::info(kComponent, "QueueWorker: honouring deferred resume after pause-drain exit");
        isRunning_ = true;
        spawnDrainLocked();
    }
    return exit == DrainExit::finished;
}

QueueWorker::DrainExit QueueWorker::drain(std::stop_token stop) {
    emit(EventType::runStarted);
    const std::optional<std::vector<std::string>> excluded =
        excludedSlugsProvider_ ? std::optional(excludedSlugsProvider_()) : std::nullopt;

    RunGroup runs(lock_, changed_, runThreadCount_);
    std::stop_callback cancelRuns(stop, [&runs] { runs.stopAll(); });
    DrainExit exit = DrainExit::finished;

    std::unique_lock guard(lock_);
    while (!stop.stop_requested()) {
        // A pause is handled below even at capacity.
        if (runs.active() >= static_cast<std::size_t>(concurrencyLimit_) && !isPaused_) {
            changed_.wait(guard, stop, [&] {
                return runs.active() < static_cast<std::size_t>(concurrencyLimit_) || isPaused_;
            });
            continue;
        }
        if (isPaused_) {
            waitForAllRuns(guard, runs);
            return DrainExit::paused;
        }

        guard.unlock();
        const bool lowDisk = diskSpaceFull_ && diskSpaceFull_();
        guard.lock();
        if (lowDisk) {
            Log::warn(kComponent, "QueueWorker: disk below free-space floor — pausing before next claim",
                      {{"activeCount", std::to_string(runs.active())}});
            waitForAllRuns(guard, runs);
            isPaused_ = true;
            guard.unlock();
            emit(EventType::queueDiskFull);
            emit(EventType::queuePaused);
            return DrainExit::paused;
        }

        guard.unlock();
        std::optional<Episode> claimed;
        try {
            claimed = store_.episodes().claimNextPending(queueOrder_, restrictToSlugs_, excluded, claimBackoffSeconds,
                                                         std::chrono::system_clock::now());
        } catch (const std::exception& error) {
            Log::error(kComponent, "QueueWorker: DB error claiming next episode — stopping run",
                       {{"error", LogRedaction::errorLogText(error)}});
            guard.lock();
            break;
        }
        guard.lock();

        if (!claimed) {
            const bool inFlight = runs.active() > 0;
            Log::info(kComponent, "QueueWorker: no pending work claimed — draining in-flight tasks",
                      {{"activeCount", std::to_string(runs.active())},
                       {"willRecheckAfterDrain", inFlight ? "true" : "false"}});
            waitForAllRuns(guard, runs);
            if (!inFlight) break;
            Log::debug(kComponent,
                       "QueueWorker: re-checking for pending work after drain (mid-run enqueue race guard)");
            continue;
        }

        Log::info(kComponent, "QueueWorker: claiming episode",
                  {{"guid", claimed->guid},
                   {"slug", claimed->showSlug},
                   {"title", claimed->title},
                   {"active", fmt::format("{}/{}", runs.active() + 1, concurrencyLimit_)}});
        const int niceness = nicenessOf(taskQoS_);
        runs.start([this, episode = std::move(*claimed), niceness](std::stop_token runStop) {
            platform::concurrency::setCurrentThreadNiceness(niceness);
            const Pipeline pipeline = pipeline_;
            pipeline.process(episode, runStop);
        });
    }

    if (stop.stop_requested()) {
        runs.stopAll();
        exit = DrainExit::cancelled;
    }
    waitForAllRuns(guard, runs);
    return exit;
}

void QueueWorker::waitForAllRuns(std::unique_lock<std::mutex>& guard, const RunGroup& runs) {
    changed_.wait(guard, [&] { return runs.active() == 0; });
}

void QueueWorker::emit(std::string_view type) { bus_.emit(Event(type)); }

}  // namespace quillary
