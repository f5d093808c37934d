// The refresh of every followed show: strictly one poll after the other on
// one worker, then one banner, one batch of failure notifications, at most
// one reload and a status refresh.
#include "QuillaryUI/IngestCoordinator.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Shows/ProvenanceStore.hpp"
#include "QuillaryCore/Shows/SourcePlatform.hpp"
#include "QuillaryUI/IngestSteps.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "Ingest";

bool isKind(const std::exception_ptr& error, FeedIngestorError::Kind kind) {
    try {
        std::rethrow_exception(error);
    } catch (const FeedIngestorError& failed) {
        return failed.kind() == kind;
    } catch (...) {
        return false;
    }
}

}  // namespace

struct IngestCoordinator::RefreshOutcome {
    bool noStore = false;
    bool unreadableWatchlist = false;
    std::int64_t polled = 0;
    std::int64_t totalNew = 0;
    std::int64_t failed = 0;
    std::int64_t noAccount = 0;
    bool metaChanged = false;
    std::vector<RefreshFailureSeedItem> failures;
    std::vector<NewEpisodeSeedItem> seeds;
};

void IngestCoordinator::refreshAll(std::optional<Watchlist> watchlist, bool userInitiated, Done done) {
    if (isRefreshing_) {
        Log::debug(kComponent, "refreshAll skipped — already refreshing");
        if (done) done();
        return;
    }
    isRefreshing_ = true;
    emit isRefreshingChanged();
    workers_.run(
        this, [this, watchlist = std::move(watchlist), userInitiated] { return runRefresh(watchlist, userInitiated); },
        [this, done = std::move(done)](RefreshOutcome outcome) mutable { finishRefresh(std::move(outcome), std::move(done)); });
}

IngestCoordinator::RefreshOutcome IngestCoordinator::runRefresh(const std::optional<Watchlist>& watchlist,
                                                                bool userInitiated) const {
    RefreshOutcome outcome;
    std::vector<Show> shows;
    if (watchlist) {
        shows = watchlist->shows;
    } else {
        try {
            shows = Watchlist::load(Paths::watchlistURL()).shows;
        } catch (const std::exception& error) {
            // Nothing to poll is not "all refreshed": the user hears about it.
            Log::error(kComponent, "refreshAll: followed shows unreadable — nothing polled", {{"error", LogRedaction::errorLogText(error)}});
            outcome.unreadableWatchlist = true;
            return outcome;
        }
    }
    std::vector<Show> enabled;
    for (const Show& show : shows) {
        if (show.enabled) enabled.push_back(show);
    }
    Log::info(kComponent, "refreshAll starting",
              {{"total", std::to_string(shows.size())},
               {"enabled", std::to_string(enabled.size())},
               {"db", Paths::stateDatabaseURL().string()}});
    std::optional<StateStore> store = IngestSteps::openProductionStore();
    if (!store) {
        outcome.noStore = true;
        return outcome;
    }
    const auto started = std::chrono::steady_clock::now();
    for (const Show& show : enabled) {
        if (!show.enabled || show.oneOff) continue;
        if (!pollableFeedSources().contains(show.source)) {
            Log::debug(kComponent, "Skipping non-pollable show in refreshAll", {{"show", show.slug}, {"source", show.source}});
            continue;
        }
        const bool firstFetch = IngestSteps::isInstagramFirstFetch(show, *store);
        const bool autoDownload = autoDownloadStore_.isEnabled(show.slug);
        const EpisodeStatus status = IngestSteps::newEpisodeStatus(false, firstFetch, autoDownload);
        PollResult result;
        try {
            result = poll_(show, *store, status, userInitiated);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (isKind(error, FeedIngestorError::Kind::showDisabled)) {
                Log::debug(kComponent, "Skipping in refreshAll — show disabled", {{"show", show.slug}});
            } else if (isKind(error, FeedIngestorError::Kind::inBackoff)) {
                Log::debug(kComponent, "Skipping in refreshAll — in backoff", {{"show", show.slug}});
            } else if (isTransientInstagramThrottle(error)) {
                Log::debug(kComponent, "Skipping in refreshAll — Instagram rate throttle",
                           {{"show", show.slug}, {"reason", IngestSteps::describe(error)}});
            } else if (isNoInstagramAccount(error)) {
                ++outcome.failed;
                ++outcome.noAccount;
                Log::error(kComponent, "Refresh failed — no Instagram account configured",
                           {{"show", show.slug}, {"source", show.source}});
                outcome.failures.push_back({show.slug, displayName(show), L("No Instagram account").toStdString(),
                                            L("Connect an Instagram account to fetch this profile.").toStdString()});
            } else {
                ++outcome.failed;
                const std::string description = IngestSteps::describe(error);
                Log::error(kComponent, "Refresh failed",
                           {{"show", show.slug}, {"source", show.source}, {"error", description}});
                outcome.failures.push_back(
                    {show.slug, displayName(show), RefreshFailureSeedItem::shortReason(description), description});
            }
            continue;
        }
        ++outcome.polled;
        outcome.totalNew += static_cast<std::int64_t>(result.episodes.size());
        Log::info(kComponent, "Refresh complete",
                  {{"show", show.slug}, {"source", show.source}, {"new", std::to_string(result.episodes.size())}});
        try {
            ProvenanceStore(*store).capture(show.slug, sourcePlatformFromShowSource(show.source), show.rss);
        } catch (const std::exception&) {
            // Where a show comes from is a nicety; the refresh goes on.
        }
        Log::info("Provenance", "Captured provenance", {{"slug", show.slug}, {"platform", show.source}});
        if (IngestSteps::persistChannelMetaIfNeeded(result.channelMeta, show)) outcome.metaChanged = true;
        IngestSteps::deferNewEpisodesIfNeeded(result.episodes, show, autoDownload, *store);
        if (!firstFetch) {
            for (auto& seed : IngestSteps::newEpisodeSeeds(result.episodes, show, autoDownload)) {
                outcome.seeds.push_back(std::move(seed));
            }
        }
    }
    Log::info(kComponent, "refreshAll done",
              {{"totalNew", std::to_string(outcome.totalNew)},
               {"polled", std::to_string(outcome.polled)},
               {"failed", std::to_string(outcome.failed)},
               {"elapsed", IngestSteps::elapsedSince(started)}});
    return outcome;
}

void IngestCoordinator::finishRefresh(RefreshOutcome outcome, Done done) {
    auto end = [this, done = std::move(done)]() mutable {
        isRefreshing_ = false;
        emit isRefreshingChanged();
        if (done) done();
    };
    if (outcome.noStore) {
        reloadThen(std::move(end));
        return;
    }
    QVariantMap banner;
    if (outcome.unreadableWatchlist) {
        banner = {{"title", L("Couldn't refresh")},
                  {"detail", L("Your followed shows could not be read. Check the log for details.")},
                  {"action", "viewLogs"}};
    } else if (outcome.failed == 0) {
        Log::info(kComponent, "refreshAll: posting success summary banner",
                  {{"polled", std::to_string(outcome.polled)}, {"totalNew", std::to_string(outcome.totalNew)}});
        banner = {{"title", L("Refreshed")},
                  {"detail", L("%lld sources updated · %lld new episodes", {outcome.polled, outcome.totalNew})},
                  {"style", "success"}};
    } else if (outcome.failed == outcome.noAccount) {
        banner = {{"title", L("Instagram account needed")},
                  {"detail", L("Connect an Instagram account to fetch this profile.")},
                  {"action", "connectInstagramAccount"}};
    } else {
        banner = {{"title", "Couldn't refresh"},
                  {"detail", outcome.failed == 1
                                 ? QString("1 show failed to refresh. Check the log for details.")
                                 : QString("%1 shows failed to refresh. Check the log for details.").arg(outcome.failed)},
                  {"action", "viewLogs"}};
    }
    AppNotificationCenter::shared().post(showErrorNotification, banner);
    seedFailures(outcome.failures);
    seedNewEpisodes(outcome.seeds);
    auto refreshStatus = [this, outcome, end = std::move(end)]() mutable {
        Log::info(kComponent, "refreshAll: refreshing status snapshot (feed health)",
                  {{"polled", std::to_string(outcome.polled)}, {"failed", std::to_string(outcome.failed)}});
        if (!liveData_) {
            end();
            return;
        }
        liveData_->refreshStatusSnapshot(std::move(end));
    };
    if (outcome.totalNew == 0 && !outcome.metaChanged) {
        Log::debug(kComponent, "refreshAll: reload skipped — no data change",
                   {{"polled", std::to_string(outcome.polled)}, {"failed", std::to_string(outcome.failed)}});
        refreshStatus();
        return;
    }
    reloadThen(std::move(refreshStatus));
}

}  // namespace quillary::ui
