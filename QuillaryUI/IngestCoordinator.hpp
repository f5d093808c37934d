#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QObject>
#include <QPointer>

#include "QuillaryCore/Automation/AutoDownloadStore.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Notifications/NotificationSeeding.hpp"
#include "QuillaryUI/Screens/Queue/QueueControlling.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

namespace quillary {
class StateStore;
}

namespace quillary::ui {

// Where the interface asks for new episodes: polls one followed show (or all
// of them) through the core poller, decides which new episodes wait and which
// go to the queue, writes a refreshed title or artwork back, seeds
// notifications, reports failures in a banner and makes the data hub reload.
// Lives on the interface thread; polls, files and the database are worked on
// its own workers.
class IngestCoordinator : public QObject {
    Q_OBJECT
public:
    using Poll = std::function<PollResult(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus, bool force)>;
    using Done = std::function<void()>;

    // "podcast", "youtube", "ytdlp", "instagram", exactly.
    static const std::set<std::string>& pollableFeedSources();

    IngestCoordinator(LiveDataLoader& liveData, FeedIngestor ingestor, QObject* parent = nullptr);
    IngestCoordinator(LiveDataLoader& liveData, Poll poll, AutoDownloadStore autoDownloadStore,
                      QObject* parent = nullptr);
    ~IngestCoordinator() override;

    bool isRefreshing() const { return isRefreshing_; }
    // The shows whose single-show ingest is running; a show polled twice at
    // once stays in it until both have ended.
    std::set<std::string> ingestingSlugs() const;

    void setNotificationStore(std::weak_ptr<NotificationSeeding> store) { notificationStore_ = std::move(store); }
    void setQueueController(std::weak_ptr<QueueControlling> queue) { queueController_ = std::move(queue); }

    void ingest(const Show& show, bool isInitialSubscribe, bool userInitiated, Done done = {});
    // After following a show: its back-catalogue policy, a reload, and its
    // pending episodes to the front of the queue, which starts.
    void applyInitialBackfill(const Show& show, Done done = {});
    // After a reconnect: the policy alone.
    void applyBackfillPolicy(const Show& show, Done done = {});
    // Every enabled show in turn, one summary banner, at most one reload and
    // a status refresh. Without a watchlist the followed-shows file is read.
    void refreshAll(std::optional<Watchlist> watchlist, bool userInitiated, Done done = {});

    // The stored record wins; a passed show without a date of following is
    // dated `today` (YYYY-MM-DD).
    static Show resolvedShowForInitialBackfill(const Show& passedShow, const std::optional<Show>& persistedShow,
                                               const std::string& today);
    static bool isTransientInstagramThrottle(const std::exception_ptr& error);
    static bool isNoInstagramAccount(const std::exception_ptr& error);

    // For tests: blocks until every background job has ended.
    void waitForBackgroundWork() { workers_.waitForDone(); }

signals:
    void isRefreshingChanged();
    void ingestingSlugsChanged();

private:
    struct IngestOutcome;
    struct RefreshOutcome;
    struct BackfillJob;

    IngestOutcome runIngest(const Show& show, bool isInitialSubscribe, bool userInitiated) const;
    RefreshOutcome runRefresh(const std::optional<Watchlist>& watchlist, bool userInitiated) const;
    void finishIngest(const Show& show, bool isInitialSubscribe, IngestOutcome outcome, Done done);
    void reportIngestFailure(const Show& show, const std::exception_ptr& error);
    void finishRefresh(RefreshOutcome outcome, Done done);
    void endIngest(const std::string& slug, Done done);
    void reloadThen(Done next);
    void enqueuePendingOf(const std::string& slug, Done done);
    void runBackfill(const Show& show, bool initial, std::function<void(bool hadStore)> next);
    void seedNewEpisodes(const std::vector<NewEpisodeSeedItem>& items);
    void seedFailures(const std::vector<RefreshFailureSeedItem>& items);

    QPointer<LiveDataLoader> liveData_;
    Poll poll_;
    AutoDownloadStore autoDownloadStore_;
    std::weak_ptr<NotificationSeeding> notificationStore_;
    std::weak_ptr<QueueControlling> queueController_;
    bool isRefreshing_ = false;
    std::map<std::string, int> ingestCounts_;
    BackgroundTasks workers_;
};

}  // namespace quillary::ui
