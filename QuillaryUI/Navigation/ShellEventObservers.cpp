#include "QuillaryUI/Navigation/ShellEventObservers.hpp"

#include <QMetaObject>
#include <QPointer>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryUI/Support/EventBusAccess.hpp"

namespace quillary::ui {
namespace {

// A step whose object is gone goes straight on to the next.
void awaitOrSkip(const std::function<void(ShellEventObservers::Done)>& step, ShellEventObservers::Done then) {
    if (step) {
        step(std::move(then));
    } else {
        then();
    }
}

}  // namespace

ShellEventObservers::ShellEventObservers(Services services, EventBus& bus, QObject* parent)
    : QObject(parent), services_(std::move(services)), bus_(bus) {
    runFinished_.handle = [this](const Event& event, Done done) { handleRunFinished(event, std::move(done)); };
    watchlist_.handle = [this](const Event& event, Done done) { handleTranscribedForWatchlist(event, std::move(done)); };
    library_.handle = [this](const Event& event, Done done) { handleTranscribedForLibrary(event, std::move(done)); };
    auto observe = [this](std::string_view type, Line& line) {
        tokens_.push_back(EventBusAccess::subscribe(bus_, EventMatcher::exact(std::string(type)),
                                                    [this, &line](const Event& event) {
                                                        QMetaObject::invokeMethod(
                                                            this, [this, &line, event] { arrive(line, event); },
                                                            Qt::QueuedConnection);
                                                    }));
    };
    observe(EventType::runFinished, runFinished_);
    observe(EventType::episodeTranscribed, watchlist_);
    observe(EventType::episodeTranscribed, library_);
}

ShellEventObservers::~ShellEventObservers() {
    for (const SubscriptionToken& token : tokens_) EventBusAccess::unsubscribe(bus_, token);
}

void ShellEventObservers::arrive(Line& line, const Event& event) {
    line.waiting.push_back(event);
    if (!line.busy) next(line);
}

void ShellEventObservers::next(Line& line) {
    if (line.waiting.empty()) {
        line.busy = false;
        return;
    }
    line.busy = true;
    const Event event = line.waiting.front();
    line.waiting.pop_front();
    line.handle(event, [self = QPointer(this), &line] {
        if (self) self->next(line);
    });
}

void ShellEventObservers::handleRunFinished(const Event&, Done done) {
    if (runFinishedEnded_ || !services_.notificationStoreExists || !services_.notificationStoreExists()) {
        runFinishedEnded_ = true;
        return;
    }
    const std::int64_t completed = services_.completedInRun ? services_.completedInRun() : 0;
    if (services_.seedRunFinished) services_.seedRunFinished(completed);
    awaitOrSkip(services_.reloadLibrary, [self = QPointer(this), done] {
        if (self) self->afterReload(done);
    });
}

void ShellEventObservers::afterReload(Done done) {
    awaitOrSkip(services_.refreshLibraryNewCount, [self = QPointer(this), done] {
        if (!self) return;
        if (!self->services_.advanceBackfillCampaigns) {
            self->finishRun(done);
            return;
        }
        self->services_.advanceBackfillCampaigns([self, done](bool enqueued) {
            if (!self) return;
            if (enqueued) {
                Log::info("Backfill", "Backfill: restarting queue for next batch");
                if (self->services_.startQueue) self->services_.startQueue();
            }
            self->finishRun(done);
        });
    });
}

// The count is read again: the batch just started may already have moved it.
void ShellEventObservers::finishRun(Done done) {
    if (services_.completedInRun && services_.settings) {
        const std::int64_t completed = services_.completedInRun();
        if (services_.settings().dailySummary && completed > 0 && services_.seedDailySummary) {
            services_.seedDailySummary(completed);
        }
        if (services_.refreshMenuBarStatus) services_.refreshMenuBarStatus();
    }
    done();
}

void ShellEventObservers::handleTranscribedForWatchlist(const Event& event, Done done) {
    const bool present = services_.notificationStoreExists && services_.notificationStoreExists() && services_.settings;
    if (!event.guid || !present || !services_.scanNewTranscript) {
        done();
        return;
    }
    services_.scanNewTranscript(*event.guid, std::move(done));
}

void ShellEventObservers::handleTranscribedForLibrary(const Event& event, Done done) {
    if (event.guid && services_.reloadCurrentEpisodes) {
        Log::debug("Library", "AppShell: refreshing Library episode list for new transcript", {{"guid", *event.guid}});
        services_.reloadCurrentEpisodes();
    }
    done();
}

}  // namespace quillary::ui
