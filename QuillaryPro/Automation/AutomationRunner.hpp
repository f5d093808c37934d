#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "QuillaryCore/Automation/AutoDownloadStore.hpp"
#include "QuillaryCore/Automation/AutomationStatusReporter.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Power/BatteryPolicy.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryPro/Automation/OneShotTimer.hpp"
#include "QuillaryPro/Automation/WakeSignal.hpp"

namespace quillary {
// Its header keeps Qt's `emit` keyword out.
class EventBus;
}  // namespace quillary

namespace quillary::pro {

class WatchFolder;

// The daily check: at the set time of day it polls every followed show and,
// unless something holds it back, drains the queue for the shows that
// download automatically, then records the automation status and the time of
// the last successful check. A wake from sleep, or a start after a missed
// slot (with catch-up on), runs the missed job at once. A job asked for
// while one runs joins it instead of starting a second. While it runs, the
// watch folder (when the settings turn it on) registers new media files.
//
// Safe from any thread. start() blocks for the launch catch-up; the timer
// and the wake each run their job on a thread of the runner's task group,
// which stop() cancels (through the operations' stop token) and joins.
class AutomationRunner {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    // Blocks until done; stops early when the token asks. Never throws.
    using Operation = std::function<void(std::stop_token)>;
    // Seconds from `now` to the next daily fire.
    using DelayFunction = std::function<double(const std::string& dailyTimeHHMM, TimePoint now)>;

    // The system around the runner; tests give twins.
    struct Environment {
        std::function<TimePoint()> now;
        std::function<std::unique_ptr<OneShotTimer>(std::function<void()> onFire)> makeTimer;
        std::function<std::unique_ptr<WakeSignal>(WakeSignal::Handler onWake)> makeWakeSignal;
        std::function<bool()> lowPowerMode;
        // Low-power mode alone does not count as battery here.
        std::function<PowerState()> powerState;
        AutoDownloadStore autoDownload;

        // The wall clock, the monotonic timer, logind's wake, the power
        // profile, the power supplies and the user's switches.
        static Environment system();
    };

    // The default delay: the next slot in the machine's time zone.
    static double localNextFireDelay(const std::string& dailyTimeHHMM, TimePoint now);

    AutomationRunner(StateStore store, Settings settings, EventBus& bus, Operation pollFeeds, Operation drainQueue,
                     DelayFunction nextFireDelay = localNextFireDelay, Environment environment = Environment::system());
    ~AutomationRunner();
    AutomationRunner(const AutomationRunner&) = delete;
    AutomationRunner& operator=(const AutomationRunner&) = delete;

    // Publishes "automation.started", runs the launch catch-up when due, arms
    // the timer, listens for wakes and starts the watch folder when it is on.
    // A second start does nothing.
    void start();
    // Cancels the timer, the wake listener, the watch folder and every job in
    // progress, then publishes "automation.stopped". A stopped runner does nothing.
    void stop();
    // Stops for good: a start() not yet begun, or begun later, does nothing.
    void close();
    bool isStarted() const;

    // For tests: blocks until every job the timer or a wake started has ended.
    void waitForTasks();

private:
    void runDailyJob(std::stop_token stop);
    void runJobBody(std::stop_token stop);
    bool onBatteryPaused() const;
    bool slotMissed() const;
    // With the lock held.
    void armNextFireLocked();
    void handleTimerFire(std::stop_token stop);
    void catchUpAfterWake(std::stop_token stop);
    // With the lock held; nothing once stopped.
    void launchLocked(void (AutomationRunner::*handler)(std::stop_token));
    void reapFinishedTasksLocked();
    void startWatchFolder(std::stop_token stop);

    struct Task {
        bool finished = false;
        std::jthread thread;
    };

    StateStore store_;
    const Settings settings_;
    EventBus& bus_;
    const Operation pollFeeds_;
    const Operation drainQueue_;
    const DelayFunction nextFireDelay_;
    const Environment environment_;
    const AutomationStatusReporter statusReporter_;

    mutable std::mutex lock_;
    std::condition_variable_any jobEnded_;
    std::condition_variable_any taskEnded_;
    bool isStarted_ = false;
    bool closed_ = false;
    bool jobRunning_ = false;
    std::uint64_t jobsEnded_ = 0;
    bool warnedUnreadableTime_ = false;
    // Cancels the operations of the jobs of one start.
    std::stop_source lifetime_;
    std::unique_ptr<OneShotTimer> schedulerTimer_;
    std::unique_ptr<WakeSignal> wakeSignal_;
    std::unique_ptr<WatchFolder> watchFolder_;
    std::list<Task> tasks_;
};

}  // namespace quillary::pro
