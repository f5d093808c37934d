#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QObject>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Events/SubscriptionToken.hpp"
#include "QuillaryCore/Models/Settings.hpp"

namespace quillary {
class EventBus;
}

namespace quillary::ui {

// The main window's reactions to the event bus: after a queue run, the
// notice, the library reload, the badge recount, the next back-catalogue
// batch and the daily summary; for each new transcript, its keyword scan
// and the Library's episode list. Each observer takes its events one at a
// time: the next starts once every step of the last has finished. Main
// thread; the bus's deliveries are queued onto it.
class ShellEventObservers : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;

    // An empty function stands for an object the window no longer has (or
    // not yet); its step is skipped.
    struct Services {
        std::function<bool()> notificationStoreExists;
        // The runner's count of episodes finished in this run.
        std::function<std::int64_t()> completedInRun;
        std::function<void(std::int64_t completed)> seedRunFinished;
        std::function<void(Done)> reloadLibrary;
        std::function<void(Done)> refreshLibraryNewCount;
        std::function<void(std::function<void(bool enqueued)>)> advanceBackfillCampaigns;
        std::function<void()> startQueue;
        std::function<Settings()> settings;
        std::function<void(std::int64_t doneCount)> seedDailySummary;
        std::function<void()> refreshMenuBarStatus;
        std::function<void(const std::string& guid, Done)> scanNewTranscript;
        std::function<void()> reloadCurrentEpisodes;
    };

    ShellEventObservers(Services services, EventBus& bus, QObject* parent = nullptr);
    ~ShellEventObservers() override;

    // True once the run-finished observer has met an event after the
    // notification store went away; it takes no more.
    bool runFinishedEnded() const { return runFinishedEnded_; }

private:
    // One observer's events, taken one at a time.
    struct Line {
        std::function<void(const Event&, Done)> handle;
        std::deque<Event> waiting;
        bool busy = false;
    };

    void arrive(Line& line, const Event& event);
    void next(Line& line);
    void handleRunFinished(const Event& event, Done done);
    void afterReload(Done done);
    void finishRun(Done done);
    void handleTranscribedForWatchlist(const Event& event, Done done);
    void handleTranscribedForLibrary(const Event& event, Done done);

    Services services_;
    EventBus& bus_;
    std::vector<SubscriptionToken> tokens_;
    Line runFinished_;
    Line watchlist_;
    Line library_;
    bool runFinishedEnded_ = false;
};

}  // namespace quillary::ui
