#include "QuillaryUI/IngestCoordinator.hpp"

#include <QVariantMap>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Pipeline/InstagramPollError.hpp"
#include "QuillaryUI/IngestSteps.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "Ingest";
constexpr std::size_t kLoggedGuids = 5;

// The Instagram error a fetch failure wraps, if it wraps one.
std::optional<InstagramPollError::Kind> instagramKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FeedIngestorError& failed) {
        if (failed.kind() != FeedIngestorError::Kind::fetchFailed || !failed.underlying()) return std::nullopt;
        try {
            std::rethrow_exception(failed.underlying());
        } catch (const InstagramPollError& instagram) {
            return instagram.kind();
        } catch (...) {
            return std::nullopt;
        }
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<FeedIngestorError::Kind> ingestorKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FeedIngestorError& failed) {
        return failed.kind();
    } catch (...) {
        return std::nullopt;
    }
}

void postBanner(const QString& title, const QString& detail, const QString& action) {
    AppNotificationCenter::shared().post(showErrorNotification, {{"title", title}, {"detail", detail}, {"action", action}});
}

}  // namespace

struct IngestCoordinator::IngestOutcome {
    bool noStore = false;
    bool instagramFirstFetch = false;
    bool autoDownload = false;
    std::optional<PollResult> result;
    std::exception_ptr error;
    bool metaChanged = false;
};

const std::set<std::string>& IngestCoordinator::pollableFeedSources() {
    static const std::set<std::string> sources{std::string(rawValue(ShowSourceKind::podcast)),
                                               std::string(rawValue(ShowSourceKind::youtube)),
                                               std::string(rawValue(ShowSourceKind::ytdlp)),
                                               std::string(rawValue(ShowSourceKind::instagram))};
    return sources;
}

IngestCoordinator::IngestCoordinator(LiveDataLoader& liveData, FeedIngestor ingestor, QObject* parent)
    : IngestCoordinator(
          liveData,
          [ingestor = std::move(ingestor)](const Show& show, StateStore& store, EpisodeStatus status, bool force) {
              return ingestor.poll(show, store, status, force);
          },
          AutoDownloadStore::standard(), parent) {}

IngestCoordinator::IngestCoordinator(LiveDataLoader& liveData, Poll poll, AutoDownloadStore autoDownloadStore,
                                     QObject* parent)
    : QObject(parent), liveData_(&liveData), poll_(std::move(poll)), autoDownloadStore_(std::move(autoDownloadStore)) {}

IngestCoordinator::~IngestCoordinator() = default;

std::set<std::string> IngestCoordinator::ingestingSlugs() const {
    std::set<std::string> slugs;
    for (const auto& [slug, count] : ingestCounts_) slugs.insert(slug);
    return slugs;
}

bool IngestCoordinator::isTransientInstagramThrottle(const std::exception_ptr& error) {
    return instagramKind(error) == InstagramPollError::Kind::rateLimited;
}

bool IngestCoordinator::isNoInstagramAccount(const std::exception_ptr& error) {
    return instagramKind(error) == InstagramPollError::Kind::noActiveAccount;
}

void IngestCoordinator::ingest(const Show& show, bool isInitialSubscribe, bool userInitiated, Done done) {
    if (show.oneOff) {
        Log::debug(kComponent, "Skipping one-off show — no feed to poll", {{"show", show.slug}, {"source", show.source}});
        if (done) done();
        return;
    }
    if (!pollableFeedSources().contains(show.source)) {
        Log::debug(kComponent, "Skipping non-pollable show — nothing to poll", {{"show", show.slug}, {"source", show.source}});
        if (done) done();
        return;
    }
    Log::info(kComponent, "Ingest starting (single show)",
              {{"show", show.slug}, {"source", show.source}, {"feed", show.rss}});
    ++ingestCounts_[show.slug];
    emit ingestingSlugsChanged();
    workers_.run(
        this, [this, show, isInitialSubscribe, userInitiated] { return runIngest(show, isInitialSubscribe, userInitiated); },
        [this, show, isInitialSubscribe, done = std::move(done)](IngestOutcome outcome) mutable {
            finishIngest(show, isInitialSubscribe, std::move(outcome), std::move(done));
        });
}

IngestCoordinator::IngestOutcome IngestCoordinator::runIngest(const Show& show, bool isInitialSubscribe,
                                                              bool userInitiated) const {
    IngestOutcome outcome;
    std::optional<StateStore> store = IngestSteps::openProductionStore();
    if (!store) {
        outcome.noStore = true;
        return outcome;
    }
    const auto started = std::chrono::steady_clock::now();
    outcome.instagramFirstFetch = IngestSteps::isInstagramFirstFetch(show, *store);
    outcome.autoDownload = autoDownloadStore_.isEnabled(show.slug);
    const EpisodeStatus status =
        IngestSteps::newEpisodeStatus(isInitialSubscribe, outcome.instagramFirstFetch, outcome.autoDownload);
    try {
        outcome.result = poll_(show, *store, status, userInitiated);
    } catch (...) {
        outcome.error = std::current_exception();
        return outcome;
    }
    const std::vector<NewEpisode>& fresh = outcome.result->episodes;
    Log::info(kComponent, "Ingest complete",
              {{"show", show.slug}, {"new", std::to_string(fresh.size())}, {"elapsed", IngestSteps::elapsedSince(started)}});
    if (!fresh.empty()) {
        LogContext guids{{"show", show.slug}};
        for (std::size_t i = 0; i < fresh.size() && i < kLoggedGuids; ++i) guids.emplace_back("guid", fresh[i].guid);
        Log::debug(kComponent, "New episodes from ingest", guids);
    }
    outcome.metaChanged = IngestSteps::persistChannelMetaIfNeeded(outcome.result->channelMeta, show);
    if (!isInitialSubscribe) IngestSteps::deferNewEpisodesIfNeeded(fresh, show, outcome.autoDownload, *store);
    return outcome;
}

void IngestCoordinator::finishIngest(const Show& show, bool isInitialSubscribe, IngestOutcome outcome, Done done) {
    const std::string slug = show.slug;
    auto end = [this, slug, done = std::move(done)]() mutable { endIngest(slug, std::move(done)); };
    if (outcome.noStore) {
        reloadThen(std::move(end));
        return;
    }
    if (outcome.error) {
        reportIngestFailure(show, outcome.error);
        if (isInitialSubscribe) {
            reloadThen(std::move(end));
            return;
        }
        Log::debug(kComponent, "Ingest: reload skipped — no data change", {{"show", slug}});
        end();
        return;
    }
    const std::vector<NewEpisode>& fresh = outcome.result->episodes;
    if (!isInitialSubscribe) {
        if (!outcome.instagramFirstFetch) seedNewEpisodes(IngestSteps::newEpisodeSeeds(fresh, show, outcome.autoDownload));
        if (fresh.empty() && !outcome.metaChanged) {
            Log::debug(kComponent, "Ingest: reload skipped — no data change", {{"show", slug}});
            end();
            return;
        }
    }
    reloadThen(std::move(end));
}

void IngestCoordinator::reportIngestFailure(const Show& show, const std::exception_ptr& error) {
    const auto kind = ingestorKind(error);
    if (kind == FeedIngestorError::Kind::showDisabled) {
        Log::debug(kComponent, "Skipping — show disabled", {{"show", show.slug}});
        return;
    }
    if (kind == FeedIngestorError::Kind::inBackoff) {
        Log::debug(kComponent, "Skipping — in backoff", {{"show", show.slug}});
        return;
    }
    const std::string description = IngestSteps::describe(error);
    if (isTransientInstagramThrottle(error)) {
        Log::debug(kComponent, "Skipping — Instagram rate throttle", {{"show", show.slug}, {"reason", description}});
        return;
    }
    const QString name = QString::fromStdString(displayName(show));
    if (isNoInstagramAccount(error)) {
        Log::error(kComponent, "Ingest failed — no Instagram account configured",
                   {{"show", show.slug}, {"source", show.source}});
        const QString detail = L("Connect an Instagram account to fetch this profile.");
        postBanner(L("Instagram account needed"), detail, "connectInstagramAccount");
        seedFailures({{show.slug, displayName(show), L("No Instagram account").toStdString(), detail.toStdString()}});
        return;
    }
    Log::error(kComponent, "Ingest failed", {{"show", show.slug}, {"source", show.source}, {"error", description}});
    postBanner(L("Couldn't refresh"), LText("Couldn't refresh \"%@\". Check the log for details.", {name}), "viewLogs");
    seedFailures({{show.slug, displayName(show), RefreshFailureSeedItem::shortReason(description), description}});
}

void IngestCoordinator::endIngest(const std::string& slug, Done done) {
    auto count = ingestCounts_.find(slug);
    if (count != ingestCounts_.end() && --count->second <= 0) ingestCounts_.erase(count);
    emit ingestingSlugsChanged();
    if (done) done();
}

void IngestCoordinator::reloadThen(Done next) {
    if (!liveData_) {
        if (next) next();
        return;
    }
    liveData_->reload(std::move(next));
}

void IngestCoordinator::seedNewEpisodes(const std::vector<NewEpisodeSeedItem>& items) {
    if (items.empty()) return;
    if (auto store = notificationStore_.lock()) store->seedNewEpisodes(items);
}

void IngestCoordinator::seedFailures(const std::vector<RefreshFailureSeedItem>& items) {
    if (items.empty()) return;
    if (auto store = notificationStore_.lock()) store->seedFromRefreshFailures(items);
}

}  // namespace quillary::ui
