// The status screen's four figures and the health of each show, computed on
// request, never by a load.
#include "QuillaryUI/LiveDataLoader.hpp"

#include <set>
#include <system_error>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/FeedBackoff.hpp"
#include "QuillaryCore/Maintenance/DiskSpace.hpp"
#include "QuillaryCore/Shows/ProvenanceStore.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary::ui {
namespace fs = std::filesystem;
namespace {

constexpr const char* kComponent = "LiveData";

struct StatusResult {
    StatusSnapshot snapshot;
    std::map<std::string, ShowHealth> health;
};

std::int64_t mediaBytes(StateStore& store) {
    std::vector<std::pair<std::string, std::string>> files;
    try {
        files = store.episodes().mp3sWithLocalFile();
    } catch (const std::exception&) {
        return 0;
    }
    std::int64_t sum = 0;
    for (const auto& [guid, path] : files) {
        std::error_code error;
        const auto size = fs::file_size(path, error);
        if (!error) sum += static_cast<std::int64_t>(size);
    }
    return sum;
}

void markSources(StateStore& store, const std::vector<std::string>& sources, std::map<std::string, ShowHealth>& health) {
    const auto now = std::chrono::system_clock::now();
    for (const std::string& slug : sources) {
        if (health.contains(slug)) continue;
        std::optional<std::string> lastPoll;
        try {
            lastPoll = store.meta().metaValue(std::string(FeedBackoff::healthPrefix) + slug);
        } catch (const std::exception&) {
            // No readable poll record: the show's health is judged without it.
        }
        bool inBackoff = false;
        try {
            inBackoff = FeedBackoff::inBackoff(slug, store, now);
        } catch (const std::exception&) {
            // An unreadable back-off counts as none; the poll record still speaks.
        }
        if (inBackoff || lastPoll == "fail") health[slug] = ShowHealth::unreachable;
    }
}

StatusResult computeStatus(const std::set<std::string>& orphans, const std::vector<std::string>& sources) {
    StatusResult result;
    std::int64_t suppressed = 0;
    std::int64_t media = 0;
    try {
        StateStore store(Paths::stateDatabaseURL(), true);
        ProvenanceStore provenance(store);
        for (const std::string& slug : orphans) {
            bool deferred = false;
            try {
                deferred = provenance.isDeferred(slug, std::chrono::system_clock::now());
            } catch (const std::exception&) {
                // Unreadable, the orphan is shown rather than hidden.
            }
            if (deferred) {
                ++suppressed;
            } else {
                result.health[slug] = ShowHealth::orphaned;
            }
        }
        markSources(store, sources, result.health);
        media = mediaBytes(store);
    } catch (const std::exception&) {
        result.health.clear();
        suppressed = 0;
        for (const std::string& slug : orphans) result.health[slug] = ShowHealth::orphaned;
    }
    Log::info(kComponent, "LiveData: suppressed orphaned banner for deferred reconnects",
              {{"suppressed", std::to_string(suppressed)}});
    result.snapshot = {static_cast<std::int64_t>(sources.size()), static_cast<std::int64_t>(result.health.size()),
                       media, DiskSpace::freeBytes(Paths::userDataDir())};
    return result;
}

}  // namespace

void LiveDataLoader::refreshStatusSnapshot(Done done) {
    std::set<std::string> orphans;
    for (const OrphanedShow& orphan : orphanedShowSlugs_) orphans.insert(orphan.slug);
    std::vector<std::string> sources;
    for (const auto& item : showsVM_->items) sources.push_back(item.id);
    const std::uint64_t generation = ++statusGeneration_;
    workers_.run(
        this, [orphans, sources] { return computeStatus(orphans, sources); },
        [this, generation, done = std::move(done)](StatusResult result) {
            if (generation > publishedStatusGeneration_) {
                publishedStatusGeneration_ = generation;
                statusSnapshot_ = result.snapshot;
                notify(Property::statusSnapshot);
                showHealthBySlug_ = result.health;
                notify(Property::showHealthBySlug);
                std::int64_t orphaned = 0;
                for (const auto& [slug, health] : result.health) orphaned += health == ShowHealth::orphaned ? 1 : 0;
                Log::info(kComponent, "LiveDataLoader: status snapshot refreshed",
                          {{"sources", std::to_string(result.snapshot.totalSources)},
                           {"unhealthy", std::to_string(result.snapshot.unhealthySources)},
                           {"orphaned", std::to_string(orphaned)},
                           {"unreachable", std::to_string(std::int64_t(result.health.size()) - orphaned)},
                           {"mediaBytes", std::to_string(result.snapshot.mediaUsedBytes)}});
            }
            if (done) done();
        });
}

}  // namespace quillary::ui
