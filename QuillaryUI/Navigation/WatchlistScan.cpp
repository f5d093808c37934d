#include "QuillaryUI/Navigation/WatchlistScan.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Knowledge/WatchlistScanner.hpp"
#include "QuillaryCore/Pipeline/LibraryIndex.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary::ui::WatchlistScan {
namespace {

std::optional<StateStore> openStore(const std::filesystem::path& databaseURL) {
    try {
        return StateStore(databaseURL, true);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> readTranscript(const std::filesystem::path& file) {
    try {
        std::string text = platform::files::readFile(file);
        if (!platform::unicode::isValidUTF8(text)) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<WatchlistHitRow> scanFile(StateStore& store, const Episode& episode, const std::filesystem::path& file,
                                      const std::vector<WatchTerm>& terms, const std::string& nowISO) {
    const std::optional<std::string> text = readTranscript(file);
    if (!text) return {};
    try {
        WatchlistScanner scanner(store.watchlistHits());
        return scanner.scan(episode.guid, episode.showSlug, *text, terms, nowISO);
    } catch (const std::exception&) {
        return {};
    }
}

// What the scan's workers share: the finished count and the hits.
class Tally {
public:
    Tally(std::int64_t total, const Progress& progress) : total_(total), progress_(progress) {}

    void finish(std::vector<WatchlistHitRow> hits) {
        std::lock_guard lock(mutex_);
        for (WatchlistHitRow& hit : hits) inserted_.push_back(std::move(hit));
        ++finished_;
        if ((finished_ % 4 == 0 || finished_ == total_) && progress_.done) progress_.done(finished_);
    }
    std::int64_t finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::vector<WatchlistHitRow> takeInserted() {
        std::lock_guard lock(mutex_);
        return std::move(inserted_);
    }

private:
    mutable std::mutex mutex_;
    std::int64_t total_;
    const Progress& progress_;
    std::int64_t finished_ = 0;
    std::vector<WatchlistHitRow> inserted_;
};

using Work = std::vector<std::pair<Episode, std::filesystem::path>>;

// Up to `window` workers, each taking the next transcript when it is done
// with one, until the list is used up or the scan is stopped.
void scanWindowed(StateStore& store, const Work& work, const Inputs& inputs, const std::string& nowISO,
                  Tally& tally, std::stop_token stop) {
    std::mutex next;
    std::size_t index = 0;
    auto worker = [&] {
        for (;;) {
            std::size_t mine = 0;
            {
                std::lock_guard lock(next);
                if (stop.stop_requested() || index >= work.size()) return;
                mine = index++;
            }
            const auto& [episode, file] = work[mine];
            tally.finish(stop.stop_requested() ? std::vector<WatchlistHitRow>{}
                                               : scanFile(store, episode, file, inputs.terms, nowISO));
        }
    };
    std::vector<std::jthread> workers;
    const std::size_t count = std::min<std::size_t>(window, work.size());
    for (std::size_t i = 0; i < count; ++i) workers.emplace_back(worker);
}

std::map<std::string, std::vector<Episode>> doneEpisodesByShow(StateStore& store, std::int64_t& count) {
    std::vector<Episode> episodes;
    try {
        episodes = store.episodes().allEpisodes();
    } catch (const std::exception&) {
        episodes.clear();
    }
    std::map<std::string, std::vector<Episode>> groups;
    count = 0;
    for (Episode& episode : episodes) {
        if (episode.status() != EpisodeStatus::done) continue;
        ++count;
        groups[episode.showSlug].push_back(std::move(episode));
    }
    return groups;
}

void persistPaths(StateStore& store, const std::map<std::string, std::string>& paths) {
    if (paths.empty()) return;
    try {
        const std::int64_t written = store.episodes().bulkPersistTranscriptPaths(paths);
        Log::info("Watchlist", "Watchlist scan: persisted resolved transcript paths",
                  {{"candidates", std::to_string(paths.size())}, {"written", std::to_string(written)}});
    } catch (const std::exception& error) {
        Log::warn("Watchlist", "Watchlist scan: could not persist resolved transcript paths — next scan will re-resolve",
                  {{"error", LogRedaction::errorLogText(error)}});
    }
}

std::vector<WatchlistHitRow> keptHits(std::vector<WatchlistHitRow> hits, const std::set<std::string>& termIDs) {
    std::erase_if(hits, [&](const WatchlistHitRow& hit) { return !termIDs.contains(hit.termID); });
    return hits;
}

}  // namespace

bool anyEnabled(const std::vector<WatchTerm>& terms) {
    return std::any_of(terms.begin(), terms.end(), [](const WatchTerm& term) { return term.enabled; });
}

std::vector<std::filesystem::path> candidateRoots(const std::filesystem::path& dataFolder,
                                                  const std::filesystem::path& outputRoot) {
    std::vector<std::filesystem::path> roots{dataFolder};
    if ((outputRoot / "").lexically_normal() != (dataFolder / "").lexically_normal()) roots.push_back(outputRoot);
    return roots;
}

Result runFull(const Inputs& inputs, const Progress& progress, std::stop_token stop) {
    std::optional<StateStore> store = openStore(inputs.databaseURL);
    if (!store) {
        Log::warn("Watchlist", "Watchlist: could not open state DB for scan — skipping");
        return Result{false, {}, {}};
    }
    const std::vector<std::filesystem::path> roots = candidateRoots(inputs.dataFolder, inputs.outputRoot);
    std::int64_t total = 0;
    const std::map<std::string, std::vector<Episode>> groups = doneEpisodesByShow(*store, total);
    if (progress.total) progress.total(total);
    const std::string nowISO = Event::nowISO();
    Tally tally(total, progress);
    std::map<std::string, std::string> toPersist;
    for (const auto& [slug, episodes] : groups) {
        if (stop.stop_requested()) break;
        const std::map<std::string, std::filesystem::path> found =
            LibraryIndex::resolveTranscriptURLs(episodes, roots, {}, LibraryIndex::extractFrontmatter, true);
        Work work;
        for (const Episode& episode : episodes) {
            const auto file = found.find(episode.guid);
            if (file == found.end()) {
                tally.finish({});
                continue;
            }
            if (episode.transcriptPath.value_or("").empty()) toPersist[episode.guid] = file->second.string();
            work.emplace_back(episode, file->second);
        }
        scanWindowed(*store, work, inputs, nowISO, tally, stop);
    }
    persistPaths(*store, toPersist);
    Log::debug("Watchlist", "Watchlist scan: complete",
               {{"transcripts", std::to_string(total)}, {"scanned", std::to_string(tally.finished())}});
    const std::set<std::string> kept(inputs.keptTermIDs.begin(), inputs.keptTermIDs.end());
    try {
        store->watchlistHits().deleteOrphanWatchlistHits(inputs.keptTermIDs);
    } catch (const std::exception&) {
        // Hits of removed terms stay until the next scan removes them.
    }
    std::vector<WatchlistHitRow> all;
    try {
        all = store->watchlistHits().fetchWatchlistHits(false, hitListLimit);
    } catch (const std::exception&) {
        all.clear();
    }
    return Result{true, keptHits(tally.takeInserted(), kept), keptHits(std::move(all), kept)};
}

std::vector<WatchlistHitRow> runForEpisode(const Inputs& inputs, const std::string& guid) {
    std::optional<StateStore> store = openStore(inputs.databaseURL);
    std::optional<Episode> episode;
    try {
        if (store) episode = store->episodes().episode(guid);
    } catch (const std::exception&) {
        episode.reset();
    }
    if (!episode) {
        Log::warn("Watchlist", "Watchlist: new-transcript scan could not open state DB or find episode", {{"guid", guid}});
        return {};
    }
    const std::map<std::string, std::filesystem::path> found = LibraryIndex::resolveTranscriptURLs(
        {*episode}, candidateRoots(inputs.dataFolder, inputs.outputRoot), {}, LibraryIndex::extractFrontmatter, true);
    const auto file = found.find(guid);
    const std::optional<std::string> text = file == found.end() ? std::nullopt : readTranscript(file->second);
    if (!text) {
        Log::debug("Watchlist", "Watchlist: new-transcript scan found no transcript on disk yet", {{"guid", guid}});
        return {};
    }
    try {
        WatchlistScanner scanner(store->watchlistHits());
        return scanner.scan(episode->guid, episode->showSlug, *text, inputs.terms, Event::nowISO());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace quillary::ui::WatchlistScan
