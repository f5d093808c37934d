#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/Pipeline.hpp"
#include "QuillaryCore/Pipeline/WorkerConfig.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// The engine of the queue: claims pending episodes one at a time in priority
// order and runs the pipeline on each, up to the concurrency limit at once.
// A run of claiming is a drain; it ends by itself when nothing more can be
// claimed, early when paused, on low disk space, or when cancelled.
//
// Every public operation is safe from any thread and returns at once: the
// drain runs on a thread of its own and each pipeline run on a thread of the
// drain's group, joined before the next run starts or the drain ends. Cancelling a drain reaches
// every run's stop token. The worker reports only through bus events
// ("run.started", "run.finished", "queue.paused", "queue.resumed",
// "queue.disk_full") and never throws.
class QueueWorker {
public:
    using SlugsProvider = std::function<std::vector<std::string>()>;
    using DiskSpaceCheck = std::function<bool()>;

    static constexpr double claimBackoffSeconds = 60;

    // The bus must outlive the worker.
    QueueWorker(StateStore store, Pipeline pipeline, std::string queueOrder, int concurrencyLimit, TaskQoS taskQoS,
                EventBus& bus, std::optional<std::vector<std::string>> restrictToSlugs = std::nullopt,
                DiskSpaceCheck diskSpaceFull = {}, SlugsProvider excludedSlugsProvider = {});
    // Cancels any drain still running and waits for it and its runs.
    ~QueueWorker();
    QueueWorker(const QueueWorker&) = delete;
    QueueWorker& operator=(const QueueWorker&) = delete;

    bool isRunning() const;
    bool isPaused() const;
    // No drain thread is left, so destroying the worker would not wait.
    bool isIdle() const;
    // Threads the drains hold for their runs, finished ones not yet joined
    // included; it stays within the concurrency limit.
    std::size_t runThreadCount() const;

    void start();
    // Runs in flight go on to their end; nothing new is claimed.
    void pause();
    void resume();
    // Cancels the drain and forgets every flag; announces nothing.
    void stop();
    // Cancels the drain and its runs (their episodes go back to pending) and
    // stays paused. A later start or resume claims only once those runs have
    // ended: beside them it would pass the limit, and it could find the
    // queue empty while their episodes are on their way back.
    void stopImmediately();
    // The limit (at least 1) applies from the next claim, the class to runs
    // started from then on.
    void applyConfig(const WorkerConfig& config);

private:
    enum class DrainExit { finished, paused, cancelled };
    struct Drain {
        std::uint64_t id = 0;
        bool ended = false;
        std::jthread thread;
    };
    class RunGroup;

    // With the lock held: claiming again, by a new drain at once, or by one
    // spawned when the current drain (winding down from a pause) has ended.
    void claimAgainLocked();
    // With the lock held.
    void spawnDrainLocked();
    void runDrain(std::stop_token stop, std::uint64_t id);
    // The drain's effect on the flags, only while it is the current one;
    // true when its end is to be announced as "run.finished".
    bool finishDrain(std::uint64_t id, DrainExit exit);
    DrainExit drain(std::stop_token stop);
    // Inside drain(): waits, lock held, until no run of the group is in flight.
    void waitForAllRuns(std::unique_lock<std::mutex>& guard, const RunGroup& runs);
    void reapEndedDrains();
    void emit(std::string_view type);

    StateStore store_;
    const Pipeline pipeline_;
    const std::string queueOrder_;
    EventBus& bus_;
    const std::optional<std::vector<std::string>> restrictToSlugs_;
    const DiskSpaceCheck diskSpaceFull_;
    const SlugsProvider excludedSlugsProvider_;

    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    bool isRunning_ = false;
    bool isPaused_ = false;
    // A start or resume waiting for the current drain to wind down.
    bool resumeRequested_ = false;
    bool shuttingDown_ = false;
    int concurrencyLimit_;
    TaskQoS taskQoS_;
    // The drain whose end may change the flags; 0 when none. A drain that
    // was stopped keeps running until its runs end, but it is no longer
    // current and leaves the flags of a newer drain alone; one stopped by an
    // immediate pause stays current until it has ended.
    std::uint64_t currentDrain_ = 0;
    std::uint64_t lastDrainID_ = 0;
    std::list<Drain> drains_;
    std::size_t runThreadCount_ = 0;
};

}  // namespace quillary
