// A show's back-catalogue policy applied after it was followed (and its
// pending episodes put in front of the queue) or after a reconnect.
#include "QuillaryUI/IngestCoordinator.hpp"

#include <chrono>

#include <fmt/format.h>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Models/BackfillPolicy.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryUI/IngestSteps.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kBackfill = "Backfill";

std::string todayUTC() {
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    return fmt::format("{:04d}-{:02d}-{:02d}", int(day.year()), unsigned(day.month()), unsigned(day.day()));
}

std::optional<Show> storedShow(const std::string& slug) {
    try {
        const WatchlistStore store = WatchlistStore::load(Paths::watchlistURL());
        for (const Show& show : store.watchlist().shows) {
            if (show.slug == slug) return show;
        }
    } catch (const std::exception&) {
        // An unreadable file holds no show to backfill: the same as a show it lacks.
    }
    return std::nullopt;
}

std::string backfillOrder() {
    try {
        return SettingsStore::load(Paths::settingsURL(), false).backfillOrder;
    } catch (const std::exception&) {
        return Settings::defaultBackfillOrder;
    }
}

}  // namespace

struct IngestCoordinator::BackfillJob {
    bool noStore = false;
};

Show IngestCoordinator::resolvedShowForInitialBackfill(const Show& passedShow, const std::optional<Show>& persistedShow,
                                                       const std::string& today) {
    if (persistedShow) return *persistedShow;
    Show resolved = passedShow;
    if (resolved.addedAt == Show::defaultAddedAt) resolved.addedAt = today;
    return resolved;
}

void IngestCoordinator::applyInitialBackfill(const Show& show, Done done) {
    runBackfill(show, true, [this, slug = show.slug, done = std::move(done)](bool hadStore) mutable {
        // Without a store nothing was applied, so nothing follows (the store logged why).
        if (!hadStore) {
            if (done) done();
            return;
        }
        reloadThen([this, slug, done = std::move(done)]() mutable { enqueuePendingOf(slug, std::move(done)); });
    });
}

void IngestCoordinator::applyBackfillPolicy(const Show& show, Done done) {
    runBackfill(show, false, [done = std::move(done)](bool) {
        if (done) done();
    });
}

void IngestCoordinator::runBackfill(const Show& show, bool initial, std::function<void(bool hadStore)> next) {
    workers_.run(
        this,
        [show, initial] {
            BackfillJob job;
            std::optional<StateStore> store = IngestSteps::openProductionStore();
            if (!store) {
                job.noStore = true;
                return job;
            }
            const Show resolved = resolvedShowForInitialBackfill(show, storedShow(show.slug), todayUTC());
            const BackfillPolicy policy = BackfillPolicy::forShow(resolved);
            const std::string mode(rawValue(policy.mode));
            try {
                const BackfillOutcome outcome = store->campaigns().applyBackfill(show.slug, policy, backfillOrder());
                LogContext context{{"show", show.slug}, {"mode", mode}};
                if (initial) context.emplace_back("subscribedAt", policy.subscribedAt);
                context.emplace_back("queued", std::to_string(outcome.queued));
                context.emplace_back("deferred", std::to_string(outcome.deferred));
                Log::info(kBackfill, initial ? "Initial backfill applied at subscribe" : "Backfill policy re-applied after reconnect",
                          context);
            } catch (const std::exception& error) {
                Log::error(kBackfill, initial ? "Initial backfill failed at subscribe" : "Backfill re-apply after reconnect failed",
                           {{"show", show.slug}, {"error", LogRedaction::errorLogText(error)}});
            }
            return job;
        },
        [next = std::move(next)](BackfillJob job) { next(!job.noStore); });
}

void IngestCoordinator::enqueuePendingOf(const std::string& slug, Done done) {
    if (queueController_.expired()) {
        if (done) done();
        return;
    }
    workers_.run(
        this,
        [slug] {
            std::optional<StateStore> store = IngestSteps::openProductionStore();
            if (!store) return std::vector<std::string>{};
            try {
                return store->campaigns().pendingGuids(slug);
            } catch (const std::exception&) {
                return std::vector<std::string>{};
            }
        },
        [this, slug, done = std::move(done)](std::vector<std::string> guids) mutable {
            auto queue = queueController_.lock();
            if (queue && !guids.empty()) {
                queue->addToUpNext(guids);
                queue->start(std::nullopt);
                Log::info("Queue", "Auto-enqueued + started subscribe backfill",
                          {{"show", slug}, {"count", std::to_string(guids.size())}});
            }
            if (done) done();
        });
}

}  // namespace quillary::ui
