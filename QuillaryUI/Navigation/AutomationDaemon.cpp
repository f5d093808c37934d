#include "QuillaryUI/Navigation/AutomationDaemon.hpp"

#include <condition_variable>
#include <mutex>

#include <QMetaObject>
#include <QPointer>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/ShellReactions.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationNames.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "QuillaryPro";

struct Answer {
    std::mutex lock;
    std::condition_variable_any arrived;
    bool done = false;
};

}  // namespace

AutomationDaemon::AutomationDaemon(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

// The module first: its jobs call back into this object from their threads.
AutomationDaemon::~AutomationDaemon() { module_.reset(); }

void AutomationDaemon::waitForMain(QObject* context, const std::function<void(Done)>& work, std::stop_token stop) {
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        context,
        [work, answer] {
            work([answer] {
                {
                    std::lock_guard guard(answer->lock);
                    answer->done = true;
                }
                answer->arrived.notify_all();
            });
        },
        Qt::QueuedConnection);
    std::unique_lock guard(answer->lock);
    answer->arrived.wait(guard, stop, [&answer] { return answer->done; });
}

void AutomationDaemon::start(Done done) {
    const Settings settings = services_.currentSettings ? services_.currentSettings() : Settings{};
    if (!settings.dailyCheckEnabled || module_ || opening_ || !services_.openStore) {
        if (done) done();
        return;
    }
    opening_ = true;
    tasks_.run(this, services_.openStore, [this, settings, done](std::optional<StateStore> store) {
        opening_ = false;
        if (store) return startModule(std::move(*store), settings, done);
        Log::error(kComponent,
                   "QuillaryPro: could not open state DB for runner — daemon not started this session (dispatchers still wired)");
        AppNotificationCenter::shared().post(
            showErrorNotification,
            {{"title", L("Background automation unavailable")},
             {"detail", L("The database was busy at launch, so the daily automation didn't start. Reopen the app to retry.")},
             {"action", "viewLogs"}});
        if (done) done();
    });
}

void AutomationDaemon::startModule(StateStore store, const Settings& settings, Done done) {
    module_ = std::make_unique<pro::QuillaryProModule>();
    module_->start(std::move(store), settings, pollFeeds(), drainQueue(), [self = QPointer(this), done] {
        if (self && done) done();
    });
}

void AutomationDaemon::restart(Done done) {
    stop();
    start([this, done] {
        const Settings settings = services_.currentSettings ? services_.currentSettings() : Settings{};
        Log::info(kComponent, "QuillaryPro: daemon re-armed after settings change",
                  {{"dailyCheckEnabled", settings.dailyCheckEnabled ? "true" : "false"},
                   {"dailyCheckTime", settings.dailyCheckTime}});
        if (done) done();
    });
}

// The module cancels its runner's jobs at once, so dropping it here waits
// only for threads that are already ending.
void AutomationDaemon::stop() {
    if (!module_) return;
    module_->stop();
    module_.reset();
}

pro::AutomationRunner::Operation AutomationDaemon::pollFeeds() {
    return [this, refreshAll = services_.refreshAll](std::stop_token stop) {
        if (!refreshAll) return;
        waitForMain(this, refreshAll, stop);
    };
}

pro::AutomationRunner::Operation AutomationDaemon::drainQueue() {
    return [this, startQueue = services_.startQueue, watchlistURL = services_.watchlistURL,
            autoDownload = services_.autoDownload](std::stop_token stop) {
        const std::vector<std::string> slugs = ShellReactions::autoDownloadDrainSlugs(watchlistURL, autoDownload);
        if (slugs.empty() || !startQueue) return;
        waitForMain(
            this,
            [startQueue, slugs](Done started) {
                startQueue(slugs);
                started();
            },
            stop);
    };
}

}  // namespace quillary::ui
