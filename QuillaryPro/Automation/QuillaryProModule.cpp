#include "QuillaryPro/Automation/QuillaryProModule.hpp"

#include "Platform/Concurrency/MainQueue.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventBus.hpp"

namespace quillary::pro {
namespace {

constexpr const char* kComponent = "QuillaryPro";

void postIf(QuillaryProModule::Done done) {
    if (done) platform::concurrency::MainQueue::post(std::move(done));
}

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

QuillaryProModule::~QuillaryProModule() {
    if (runner_) runner_->close();
}

void QuillaryProModule::start(StateStore store, Settings settings, AutomationRunner::Operation pollFeeds,
                              AutomationRunner::Operation drainQueue, Done started) {
    auto runner = std::make_shared<AutomationRunner>(std::move(store), settings, EventBus::shared(),
                                                     std::move(pollFeeds), std::move(drainQueue));
    start(std::move(runner), settings, std::move(started));
}

void QuillaryProModule::start(std::shared_ptr<AutomationRunner> runner, const Settings& settings, Done started) {
    if (runner_) {
        Log::warn(kComponent, "QuillaryProModule.start() called while already started — ignored");
        return;
    }
    Log::info(kComponent, "QuillaryProModule: creating AutomationRunner",
              {{"dailyCheckTime", settings.dailyCheckTime},
               {"catchUpMissed", flag(settings.catchUpMissed)},
               {"watchFolder", flag(settings.watchFolderEnabled)}});
    runner_ = std::move(runner);
    worker_.async([runner = runner_, started = std::move(started)]() mutable {
        runner->start();
        if (runner->isStarted()) Log::info(kComponent, "QuillaryProModule: runner started");
        postIf(std::move(started));
    });
}

void QuillaryProModule::stop(Done stopped) {
    if (!runner_) return postIf(std::move(stopped));
    std::shared_ptr<AutomationRunner> old = std::exchange(runner_, nullptr);
    old->close();
    // After its start task: the runner goes on the worker, which then no
    // longer touches it.
    worker_.async([old = std::move(old), stopped = std::move(stopped)]() mutable {
        old.reset();
        Log::info(kComponent, "QuillaryProModule: runner stopped");
        postIf(std::move(stopped));
    });
}

}  // namespace quillary::pro
