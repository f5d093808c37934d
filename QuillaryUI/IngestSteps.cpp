#include "QuillaryUI/IngestSteps.hpp"

#include <fmt/format.h>

#include "QuillaryCore/Automation/AutoDownloadStore.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"

namespace quillary::ui::IngestSteps {
namespace {

constexpr const char* kComponent = "Ingest";

}  // namespace

std::optional<StateStore> openProductionStore() {
    try {
        return StateStore(Paths::stateDatabaseURL(), true);
    } catch (const std::exception& error) {
        Log::error(kComponent, "IngestCoordinator: production state DB unavailable — ingest aborted (no data written)",
                   {{"path", Paths::stateDatabaseURL().string()}, {"error", LogRedaction::errorLogText(error)}});
        return std::nullopt;
    }
}

bool isInstagramFirstFetch(const Show& show, StateStore& store) {
    if (show.sourceKind() != ShowSourceKind::instagram) return false;
    try {
        return store.instagram().instagramKnownShortcodes(show.slug).empty();
    } catch (const std::exception&) {
        return true;
    }
}

EpisodeStatus newEpisodeStatus(bool isInitialSubscribe, bool instagramFirstFetch, bool autoDownload) {
    if (isInitialSubscribe || instagramFirstFetch) return EpisodeStatus::deferred;
    return AutoDownloadStore::ingestStatus(autoDownload);
}

bool persistChannelMetaIfNeeded(const std::optional<RSSManifest::ChannelMeta>& meta, const Show& show) {
    if (!meta || (meta->title.empty() && meta->description.empty() && meta->artworkURL.empty())) return false;
    RefreshedMetadata refreshed;
    if (!meta->title.empty()) refreshed.title = meta->title;
    if (!meta->artworkURL.empty()) refreshed.artworkURL = meta->artworkURL;
    if (!refreshed.title && !refreshed.artworkURL) return false;
    try {
        WatchlistStore store = WatchlistStore::load(Paths::watchlistURL());
        store.updateMetadata(show.slug, refreshed, Paths::watchlistURL());
    } catch (const std::exception& error) {
        Log::error(kComponent, "Failed to persist refreshed show metadata", {{"slug", show.slug}, {"error", LogRedaction::errorLogText(error)}});
        return false;
    }
    Log::info(kComponent, "Show metadata refreshed from feed",
              {{"slug", show.slug},
               {"oldTitle", show.title.empty() ? "(empty)" : show.title},
               {"newTitle", refreshed.title.value_or("(unchanged)")},
               {"artworkUpdated", refreshed.artworkURL ? "true" : "false"}});
    return true;
}

void deferNewEpisodesIfNeeded(const std::vector<NewEpisode>& episodes, const Show& show, bool autoDownload,
                              StateStore& store) {
    if (episodes.empty()) return;
    if (autoDownload) {
        Log::info(kComponent, "New episodes left as .pending (auto-download ON)",
                  {{"show", show.slug}, {"count", std::to_string(episodes.size())}});
        return;
    }
    std::int64_t deferred = 0;
    for (const NewEpisode& episode : episodes) {
        try {
            store.episodes().setStatus(episode.guid, EpisodeStatus::deferred);
            ++deferred;
        } catch (const std::exception& error) {
            Log::error(kComponent, "Failed to set .deferred on new episode",
                       {{"guid", episode.guid}, {"show", show.slug}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
    Log::info(kComponent, "New episodes deferred (auto-download OFF)",
              {{"show", show.slug}, {"deferred", std::to_string(deferred)}, {"total_new", std::to_string(episodes.size())}});
}

std::vector<NewEpisodeSeedItem> newEpisodeSeeds(const std::vector<NewEpisode>& episodes, const Show& show,
                                                bool autoDownload) {
    std::vector<NewEpisodeSeedItem> seeds;
    if (autoDownload) return seeds;
    for (const NewEpisode& episode : episodes) seeds.push_back({episode.guid, episode.title, displayName(show), show.slug});
    return seeds;
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string elapsedSince(std::chrono::steady_clock::time_point start) {
    return fmt::format("{:.2f}s", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace quillary::ui::IngestSteps
