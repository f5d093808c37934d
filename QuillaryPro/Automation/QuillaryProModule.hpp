#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/SerialQueue.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryPro/Automation/AutomationRunner.hpp"

namespace quillary::pro {

// The holder of the automation runner that the main window keeps while the
// daily check is on: it creates and starts one runner, and stops and drops
// it. Main thread; the runner's start (which may run the launch catch-up)
// happens on the module's own worker, and each completion is posted back
// through MainQueue.
class QuillaryProModule {
public:
    using Done = std::function<void()>;

    QuillaryProModule() = default;
    // Stops a runner still held, without waiting for the main thread.
    ~QuillaryProModule();
    QuillaryProModule(const QuillaryProModule&) = delete;
    QuillaryProModule& operator=(const QuillaryProModule&) = delete;

    // Ignored (with a warning) while a runner is held. `started` runs on the
    // main thread once the runner has started.
    void start(StateStore store, Settings settings, AutomationRunner::Operation pollFeeds,
               AutomationRunner::Operation drainQueue, Done started = {});
    // Without a runner only `stopped` runs. Cancels the runner's jobs at once;
    // `stopped` runs on the main thread once it is gone.
    void stop(Done stopped = {});
    bool hasRunner() const { return runner_ != nullptr; }

    // For tests: the runner with its system replaced.
    void start(std::shared_ptr<AutomationRunner> runner, const Settings& settings, Done started = {});

private:
    std::shared_ptr<AutomationRunner> runner_;
    // Last: finishes its start and stop tasks before the rest goes.
    platform::concurrency::SerialQueue worker_;
};

}  // namespace quillary::pro
