#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Automation/AutoDownloadStore.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/Sources/ChannelMeta.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryUI/Notifications/NotificationSeeding.hpp"

// The blocking steps the feed-ingest coordinator runs on its workers, shared
// by the single-show ingest, the refresh of all shows and the backfills.
// Log lines use the component "Ingest".
namespace quillary::ui::IngestSteps {

// The library database read-write with migrations, or none (logged).
std::optional<StateStore> openProductionStore();

// An Instagram show without stored shortcodes (a failed read counts as none).
bool isInstagramFirstFetch(const Show& show, StateStore& store);

// Deferred on a first subscribe and on an Instagram first fetch; otherwise
// pending when the show downloads automatically.
EpisodeStatus newEpisodeStatus(bool isInitialSubscribe, bool instagramFirstFetch, bool autoDownload);

// Writes a refreshed title or artwork into watchlist.yaml; true when it wrote.
bool persistChannelMetaIfNeeded(const std::optional<RSSManifest::ChannelMeta>& meta, const Show& show);

// Without auto-download each new episode is set deferred, one by one.
void deferNewEpisodesIfNeeded(const std::vector<NewEpisode>& episodes, const Show& show, bool autoDownload,
                              StateStore& store);

// The new-episode notifications a poll asks for: none with auto-download on.
std::vector<NewEpisodeSeedItem> newEpisodeSeeds(const std::vector<NewEpisode>& episodes, const Show& show,
                                                bool autoDownload);

// The error's own text; "Unknown error" for anything that is no std::exception.
std::string describe(const std::exception_ptr& error);

// "%.2fs" of the seconds since `start`.
std::string elapsedSince(std::chrono::steady_clock::time_point start);

}  // namespace quillary::ui::IngestSteps
