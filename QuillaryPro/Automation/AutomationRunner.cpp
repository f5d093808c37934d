#include "QuillaryPro/Automation/AutomationRunner.hpp"

#include <algorithm>

#include "QuillaryCore/Automation/AutomationSchedule.hpp"
#include "QuillaryCore/Automation/ProcessingWindows.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Power/PowerSupplyMonitor.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "QuillaryPro/Automation/LowPowerMode.hpp"
#include "QuillaryPro/Automation/MonotonicTimer.hpp"
#include "QuillaryPro/WatchFolder.hpp"

namespace quillary::pro {
namespace {

constexpr const char* kComponent = "Automation";
constexpr const char* lastSuccessfulCheckKey = "last_successful_check";

using Counts = std::map<std::string, std::int64_t>;

Counts countsByStatus(StateStore& store) {
    try {
        return store.episodes().episodeCountByStatus();
    } catch (const std::exception&) {
        return {};  // the growth is then counted from nothing
    }
}

std::int64_t growth(const Counts& before, const Counts& after, const std::string& status) {
    const auto count = [&status](const Counts& counts) {
        const auto found = counts.find(status);
        return found == counts.end() ? std::int64_t(0) : found->second;
    };
    return std::max<std::int64_t>(0, count(after) - count(before));
}

std::string joinedReasons(const std::vector<AutomationSkipReason>& reasons) {
    std::vector<std::string> raw;
    for (AutomationSkipReason reason : reasons) raw.emplace_back(rawValue(reason));
    return StringPieces::join(raw, ",");
}

}  // namespace

AutomationRunner::Environment AutomationRunner::Environment::system() {
    Environment environment{
        [] { return std::chrono::system_clock::now(); },
        [](std::function<void()> onFire) { return std::make_unique<MonotonicTimer>(std::move(onFire)); },
        [](WakeSignal::Handler onWake) { return WakeSignal::system(std::move(onWake)); },
        [] { return LowPowerMode::isOn(); },
        [] { return PowerSupplyMonitor([](std::function<void()>) {}).currentState(); },
        AutoDownloadStore::standard(),
    };
    return environment;
}

double AutomationRunner::localNextFireDelay(const std::string& dailyTimeHHMM, TimePoint now) {
    return AutomationSchedule::nextFireDelayLocal(dailyTimeHHMM, now);
}

AutomationRunner::AutomationRunner(StateStore store, Settings settings, EventBus& bus, Operation pollFeeds,
                                   Operation drainQueue, DelayFunction nextFireDelay, Environment environment)
    : store_(store),
      settings_(std::move(settings)),
      bus_(bus),
      pollFeeds_(std::move(pollFeeds)),
      drainQueue_(std::move(drainQueue)),
      nextFireDelay_(std::move(nextFireDelay)),
      environment_(std::move(environment)),
      statusReporter_(std::move(store)) {}

AutomationRunner::~AutomationRunner() { stop(); }

bool AutomationRunner::isStarted() const {
    std::lock_guard guard(lock_);
    return isStarted_;
}

void AutomationRunner::start() {
    std::stop_token stop;
    {
        std::lock_guard guard(lock_);
        if (isStarted_ || closed_) return;
        isStarted_ = true;
        lifetime_ = std::stop_source();
        stop = lifetime_.get_token();
    }
    Log::info(kComponent, "AutomationRunner: starting");
    bus_.emit(Event("automation.started"));

    if (settings_.catchUpMissed && slotMissed()) {
        Log::info(kComponent, "AutomationRunner: catch-up firing daily job immediately");
        runDailyJob(stop);
    }

    std::lock_guard guard(lock_);
    if (stop.stop_requested()) return;  // stopped during the catch-up
    schedulerTimer_ = environment_.makeTimer([this] {
        std::lock_guard fired(lock_);
        launchLocked(&AutomationRunner::handleTimerFire);
    });
    armNextFireLocked();
    wakeSignal_ = environment_.makeWakeSignal([this] {
        std::lock_guard woke(lock_);
        launchLocked(&AutomationRunner::catchUpAfterWake);
    });
    if (settings_.watchFolderEnabled) startWatchFolder(stop);
}

// With the lock held. A registered file drains the queue as the daily job
// does; the drain stops with this start's jobs.
void AutomationRunner::startWatchFolder(std::stop_token stop) {
    watchFolder_ = std::make_unique<WatchFolder>(store_, settings_, bus_, [this, stop] { drainQueue_(stop); });
    watchFolder_->start();
}

void AutomationRunner::stop() {
    std::unique_ptr<OneShotTimer> timer;
    std::unique_ptr<WakeSignal> wake;
    std::unique_ptr<WatchFolder> watchFolder;
    std::list<Task> tasks;
    {
        std::lock_guard guard(lock_);
        if (!isStarted_) return;
        isStarted_ = false;
        lifetime_.request_stop();
        timer = std::move(schedulerTimer_);
        wake = std::move(wakeSignal_);
        watchFolder = std::move(watchFolder_);
        tasks.splice(tasks.end(), tasks_);
    }
    jobEnded_.notify_all();
    // Outside the lock: a fire or a wake in progress may be waiting for it.
    timer.reset();
    wake.reset();
    watchFolder.reset();
    tasks.clear();
    Log::info(kComponent, "AutomationRunner: stopped");
    bus_.emit(Event("automation.stopped"));
}

void AutomationRunner::close() {
    {
        std::lock_guard guard(lock_);
        closed_ = true;
    }
    stop();
}

bool AutomationRunner::slotMissed() const {
    std::optional<std::string> lastCheck;
    try {
        lastCheck = store_.meta().metaValue(lastSuccessfulCheckKey);
    } catch (const std::exception&) {
        lastCheck.reset();  // unreadable: the slot counts as missed
    }
    return AutomationSchedule::didMissSlot(lastCheck, settings_.dailyCheckTime, environment_.now());
}

void AutomationRunner::runDailyJob(std::stop_token stop) {
    {
        std::unique_lock guard(lock_);
        if (jobRunning_) {
            Log::info(kComponent, "AutomationRunner: daily job already running — joining it");
            const std::uint64_t ended = jobsEnded_;
            jobEnded_.wait(guard, stop, [this, ended] { return jobsEnded_ != ended; });
            return;
        }
        jobRunning_ = true;
    }
    runJobBody(stop);
    {
        std::lock_guard guard(lock_);
        jobRunning_ = false;
        ++jobsEnded_;
    }
    jobEnded_.notify_all();
}

void AutomationRunner::runJobBody(std::stop_token stop) {
    Log::info(kComponent, "AutomationRunner: daily job");
    pollFeeds_(stop);
    if (stop.stop_requested()) return;  // stopped: nothing is recorded

    const TimePoint now = environment_.now();
    const bool withinWindow =
        ProcessingWindows::isAllowed(now, settings_.processingWindowsEnabled, settings_.processingWindows);
    std::vector<std::string> slugs;
    try {
        slugs = store_.episodes().allShowSlugs();
    } catch (const std::exception&) {
        slugs.clear();  // unreadable: no auto-download shows
    }
    const bool hasAutoShows = !environment_.autoDownload.enabledSlugs(slugs).empty();
    const std::vector<AutomationSkipReason> reasons = AutomationSchedule::skipReasons(
        settings_.dailyCheckEnabled, withinWindow, onBatteryPaused(), environment_.lowPowerMode(), hasAutoShows);
    std::optional<std::string> nextRunAt;
    if (AutomationSchedule::isReadableDailyTime(settings_.dailyCheckTime)) {
        const double delay = AutomationSchedule::nextFireDelayLocal(settings_.dailyCheckTime, now);
        nextRunAt = TimeText::utcSeconds(now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                   std::chrono::duration<double>(delay)));
    }

    if (!reasons.empty()) {
        Log::info(kComponent, "AutomationRunner: drain skipped",
                  {{"reason", std::string(rawValue(reasons.front()))}, {"reasons", joinedReasons(reasons)}});
        try {
            statusReporter_.write(
                AutomationStatus::make(TimeText::utcSeconds(now), nextRunAt, 0, 0, 0, reasons.front(), reasons));
        } catch (const std::exception&) {
            return;  // the status stays as it was; the next job writes it again
        }
        return;
    }

    const Counts before = countsByStatus(store_);
    drainQueue_(stop);
    if (stop.stop_requested()) return;
    const Counts after = countsByStatus(store_);
    const std::int64_t done = growth(before, after, "done");
    const std::int64_t failed = growth(before, after, "failed");
    const std::string finishedAt = TimeText::utcSeconds(environment_.now());
    try {
        statusReporter_.write(
            AutomationStatus::make(finishedAt, nextRunAt, done + failed, done, failed, AutomationSkipReason::ok));
    } catch (const std::exception&) {
        // A lost status is rewritten by the next job; the check itself succeeded.
    }
    try {
        store_.meta().setMeta(lastSuccessfulCheckKey, finishedAt);
    } catch (const std::exception&) {
        return;  // the slot stays missed, so the next wake or fire tries again
    }
}

bool AutomationRunner::onBatteryPaused() const {
    if (environment_.powerState() == PowerState::mains) return false;
    return batteryPolicyFromRawValue(settings_.batteryPolicy) != BatteryPolicy::normal;
}

void AutomationRunner::armNextFireLocked() {
    if (!schedulerTimer_) return;
    if (!AutomationSchedule::isReadableDailyTime(settings_.dailyCheckTime)) {
        if (!warnedUnreadableTime_) {
            warnedUnreadableTime_ = true;
            Log::warn(kComponent, "AutomationRunner: daily check time unreadable — no timer armed",
                      {{"dailyTime", settings_.dailyCheckTime}});
        }
        return;
    }
    const double delay = nextFireDelay_(settings_.dailyCheckTime, environment_.now());
    schedulerTimer_->schedule(std::chrono::duration<double>(delay));
    Log::info(kComponent, "AutomationRunner: scheduler armed",
              {{"nextFireInSec", std::to_string(std::int64_t(delay))}, {"dailyTime", settings_.dailyCheckTime}});
}

void AutomationRunner::handleTimerFire(std::stop_token stop) {
    if (slotMissed()) {
        Log::info(kComponent, "AutomationRunner: timer fire — running daily job");
        runDailyJob(stop);
    } else {
        Log::info(kComponent, "AutomationRunner: timer fire — slot already handled (wake catch-up ran first), skipping");
    }
    std::lock_guard guard(lock_);
    if (isStarted_ && !stop.stop_requested()) armNextFireLocked();
}

void AutomationRunner::catchUpAfterWake(std::stop_token stop) {
    if (!slotMissed()) return;
    Log::info(kComponent, "AutomationRunner: wake catch-up firing");
    runDailyJob(stop);
}

void AutomationRunner::launchLocked(void (AutomationRunner::*handler)(std::stop_token)) {
    if (!isStarted_) return;
    reapFinishedTasksLocked();
    Task& task = tasks_.emplace_back();
    task.thread = std::jthread([this, handler, &task, stop = lifetime_.get_token()] {
        (this->*handler)(stop);
        {
            std::lock_guard guard(lock_);
            task.finished = true;
        }
        taskEnded_.notify_all();
    });
}

void AutomationRunner::waitForTasks() {
    std::unique_lock guard(lock_);
    taskEnded_.wait(guard, [this] {
        return std::all_of(tasks_.begin(), tasks_.end(), [](const Task& task) { return task.finished; });
    });
}

void AutomationRunner::reapFinishedTasksLocked() {
    tasks_.remove_if([](const Task& task) { return task.finished; });
}

}  // namespace quillary::pro
