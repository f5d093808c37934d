// One load of the hub: the two YAML files and the library database read on a
// worker, published on the interface thread in one pass, with the library
// model's hooks wired to what this load opened.
#include "QuillaryUI/LiveDataLoader.hpp"

#include <QCoreApplication>
#include <fmt/format.h>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Pipeline/LibraryIndex.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {
namespace fs = std::filesystem;
namespace {

constexpr const char* kComponent = "LiveData";
constexpr const char* kLibraryComponent = "LibraryView";
constexpr std::int64_t kEpisodePage = 500;
constexpr std::int64_t kSearchLimit = 200;

using Clock = std::chrono::steady_clock;

std::string elapsedSince(Clock::time_point start) {
    return fmt::format("{:.2f}s", std::chrono::duration<double>(Clock::now() - start).count());
}

bool hasNoTranscriptPath(const Episode& episode) { return !episode.transcriptPath || episode.transcriptPath->empty(); }

// The data folder, then the output folder when it is another one.
std::vector<fs::path> candidateRoots(const fs::path& outputFolder) {
    std::vector<fs::path> roots{Paths::userDataDir()};
    if (outputFolder != roots.front()) roots.push_back(outputFolder);
    return roots;
}

std::set<std::string> guidsOf(const std::map<std::string, fs::path>& found) {
    std::set<std::string> guids;
    for (const auto& [guid, file] : found) guids.insert(guid);
    return guids;
}

// Opens on demand, once; a failed open is tried again by the next caller.
class LazyStore {
public:
    StateStore* get() {
        if (!store_) store_.emplace(Paths::stateDatabaseURL(), true);
        return &*store_;
    }

private:
    std::optional<StateStore> store_;
};

template <typename Result>
Result orEmpty(const std::function<Result()>& read) {
    try {
        return read();
    } catch (const std::exception&) {
        return Result{};
    }
}

}  // namespace

struct LiveDataLoader::LoadInputs {
    Watchlist watchlist;
    Settings settings;
    LoadedData data;
};

LiveDataLoader::LoadInputs LiveDataLoader::readLoadInputs(const ProgressCallback& progress) {
    LoadInputs inputs;
    const fs::path watchlistURL = Paths::watchlistURL();
    const fs::path settingsURL = Paths::settingsURL();
    inputs.watchlist = loadWithCorruptionGuard<Watchlist>(
        watchlistURL, L("your subscriptions"), [&] { return Watchlist::load(watchlistURL); },
        [] { return Watchlist{}; });
    inputs.settings = loadWithCorruptionGuard<Settings>(
        settingsURL, L("your settings"), [&] { return SettingsStore::load(settingsURL, false); },
        [] { return Settings{}; });
    inputs.data = buildLoadedData(inputs.watchlist.shows, progress);
    return inputs;
}

void LiveDataLoader::load(Done done) {
    if (isLoaded_) {
        Log::debug(kComponent, "LiveDataLoader.load() skipped — already loaded");
        if (done) done();
        return;
    }
    Log::info(kComponent, "LiveDataLoader load starting");
    const Clock::time_point started = Clock::now();
    const std::uint64_t generation = ++loadGeneration_;
    setProgress(0, 0, 0);
    workers_.run(
        this, [progress = assemblyProgress()] { return readLoadInputs(progress); },
        [this, generation, started, done = std::move(done)](LoadInputs inputs) {
            publish(generation, std::move(inputs), started);
            if (done) done();
        });
}

LiveDataLoader::ProgressCallback LiveDataLoader::assemblyProgress() {
    QPointer<LiveDataLoader> hub(this);
    return [hub](std::int64_t done, std::int64_t total) {
        if (done % 5 != 0 && done != total) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [hub, done, total] {
                if (hub) hub->setProgress(done, total, total >= 1 ? double(done) * 0.2 / double(total) : 0);
            },
            Qt::QueuedConnection);
    };
}

void LiveDataLoader::publish(std::uint64_t generation, LoadInputs inputs, Clock::time_point started) {
    if (generation < publishedLoadGeneration_) {
        Log::debug(kComponent, "LiveDataLoader: older load dropped — a newer one has published");
        return;
    }
    publishedLoadGeneration_ = generation;
    LoadedData& data = inputs.data;
    std::shared_ptr<LibraryViewModel> model = makeLibraryModel(data, inputs.settings);

    reader_ = data.reader;
    creatorShowsByID_ = data.creatorShowsByID;
    libraryVM_ = model;
    notify(Property::libraryVM);
    showsVM_ = std::make_shared<ShowsViewModel>(ShowsViewModel{data.showsItems});
    notify(Property::showsVM);
    failedVM_ = std::make_shared<FailedViewModel>(FailedViewModel{data.failedItems, std::nullopt});
    notify(Property::failedVM);
    settings_ = inputs.settings;
    notify(Property::settings);
    creatorProfile_ = data.creatorProfile;
    notify(Property::creatorProfile);
    creatorItems_ = data.creatorItems;
    notify(Property::creatorItems);
    allCreatorProfiles_ = data.allCreatorProfiles;
    notify(Property::allCreatorProfiles);
    creatorItemsByID_ = data.creatorItemsByID;
    notify(Property::creatorItemsByID);
    creatorNameBySlug_ = data.creatorNameBySlug;
    notify(Property::creatorNameBySlug);
    WatchlistViewModel& watchlist = *watchlistVM_;
    watchlist.terms = inputs.settings.keywordWatch;
    watchlist.hits = data.watchlistHits;
    watchlist.showTitleBySlug = data.slugToTitle;
    watchlist.showArtworkBySlug = data.slugToArtwork;
    watchlist.episodeTitleByGuid = data.episodeTitleByGuid;
    notify(Property::watchlistVM);
    transcribedEpisodes_ = data.transcribedEpisodes;
    notify(Property::transcribedEpisodes);
    orphanedShowSlugs_ = data.orphanedShowSlugs;
    notify(Property::orphanedShowSlugs);
    isLoaded_ = true;
    notify(Property::isLoaded);

    std::int64_t episodes = 0;
    for (const LibraryShowItem& show : data.libraryShows) episodes += show.episodeCount;
    Log::info(kComponent, "LiveDataLoader load complete",
              {{"shows", std::to_string(data.libraryShows.size())},
               {"episodes", std::to_string(episodes)},
               {"creators", std::to_string(data.allCreatorProfiles.size())},
               {"failed", std::to_string(data.failedItems.size())},
               {"elapsed", elapsedSince(started)}});
    if (!data.libraryShows.empty()) checkFirstShowTranscripts(model, data.initialEpisodes);
}

std::shared_ptr<LibraryViewModel> LiveDataLoader::makeLibraryModel(const LoadedData& data, const Settings& settings) {
    const std::optional<StateReader> reader = data.reader;
    const fs::path outputFolder = Paths::expandingTilde(settings.outputRoot);
    auto model = std::make_shared<LibraryViewModel>(data.libraryShows, [reader](const std::string& slug) {
        if (!reader) return std::vector<Episode>{};
        return orEmpty<std::vector<Episode>>(
            [&] { return StateReader(*reader).fetchEpisodesBySlug(slug, std::nullopt, kEpisodePage); });
    });
    model->searchTranscripts = [](const std::string& query) {
        std::optional<StateStore> store;
        try {
            store.emplace(Paths::stateDatabaseURL(), true);
        } catch (const std::exception&) {
            Log::warn(kLibraryComponent, "Library search: could not open state DB — no results");
            return std::vector<TranscriptHit>{};
        }
        try {
            // The text reaches FTS5 only as a bound, quoted match expression.
            return store->searchIndex().searchTranscripts(query, kSearchLimit);
        } catch (const std::exception& error) {
            Log::error(kLibraryComponent, "Library search: FTS query failed", {{"query", query}, {"error", LogRedaction::errorLogText(error)}});
            return std::vector<TranscriptHit>{};
        }
    };
    model->resolveShowSlug = [reader](const std::string& guid) -> std::optional<std::string> {
        if (!reader) return std::nullopt;
        const auto episode = orEmpty<std::optional<Episode>>([&] { return StateReader(*reader).episode(guid); });
        return episode ? std::optional(episode->showSlug) : std::nullopt;
    };
    model->fetchRecentlyImported = [reader](std::int64_t limit) {
        if (!reader) return std::vector<Episode>{};
        return orEmpty<std::vector<Episode>>([&] { return StateReader(*reader).fetchRecentlyTranscribed(limit); });
    };
    model->fetchEpisodesByGuids = [reader](const std::vector<std::string>& guids) {
        if (!reader) return std::vector<Episode>{};
        return orEmpty<std::vector<Episode>>([&] { return StateReader(*reader).episodes(guids); });
    };
    QPointer<LiveDataLoader> hub(this);
    model->resolveHasTranscript = [outputFolder, hub](const std::vector<Episode>& episodes) {
        return fullTranscriptCheck(episodes, candidateRoots(outputFolder), hub);
    };
    model->resolveHasTranscriptFast = [outputFolder](const std::vector<Episode>& episodes) {
        return guidsOf(LibraryIndex::resolveTranscriptURLs(episodes, candidateRoots(outputFolder), {},
                                                           LibraryIndex::extractFrontmatter, false));
    };
    if (!data.libraryShows.empty()) {
        model->setSelectedShow(data.libraryShows.front());
        model->setEpisodes(data.initialEpisodes);
        // Stored paths only, no disk access: cheap enough for the interface thread.
        model->setTranscriptGuids(guidsOf(LibraryIndex::resolveTranscriptURLs(
            data.initialEpisodes, candidateRoots(outputFolder), {}, LibraryIndex::extractFrontmatter, false)));
        const auto& shown = model->displayedEpisodes();
        model->setSelectedEpisode(shown.empty() ? std::nullopt : std::optional(shown.front()));
    }
    return model;
}

void LiveDataLoader::checkFirstShowTranscripts(const std::shared_ptr<LibraryViewModel>& model,
                                               std::vector<Episode> episodes) {
    workers_.run(
        this, [check = model->resolveHasTranscript, episodes = std::move(episodes)] { return check(episodes); },
        [model](std::set<std::string> found) {
            if (found == model->transcriptGuids()) return;
            model->setTranscriptGuids(std::move(found));
            if (model->selectedEpisode()) return;
            const auto& shown = model->displayedEpisodes();
            model->setSelectedEpisode(shown.empty() ? std::nullopt : std::optional(shown.front()));
        });
}

std::set<std::string> LiveDataLoader::fullTranscriptCheck(const std::vector<Episode>& episodes,
                                                          const std::vector<fs::path>& roots,
                                                          QPointer<LiveDataLoader> hub) {
    const Clock::time_point started = Clock::now();
    LazyStore store;
    std::set<std::string> knownAbsent;
    try {
        knownAbsent = store.get()->meta().transcriptAbsentGuids();
    } catch (const std::exception&) {
        // Without the store every episode is searched and nothing is written back.
    }
    std::vector<Episode> candidates;
    for (const Episode& episode : episodes) {
        if (!knownAbsent.empty() && knownAbsent.contains(episode.guid) && hasNoTranscriptPath(episode)) continue;
        candidates.push_back(episode);
    }
    const auto progress = [hub](std::int64_t done, std::int64_t total) {
        if (done % 10 != 0 && done != total) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [hub, done, total] {
                if (hub) hub->setProgress(done, total, total >= 1 ? 0.2 + double(done) * 0.8 / double(total) : 0.2);
            },
            Qt::QueuedConnection);
    };
    const std::map<std::string, fs::path> found =
        LibraryIndex::resolveTranscriptURLs(candidates, roots, progress, LibraryIndex::extractFrontmatter, true);
    Log::debug(kLibraryComponent, "Library: batch transcript resolution",
               {{"episodes", std::to_string(candidates.size())},
                {"skippedAbsent", std::to_string(episodes.size() - candidates.size())},
                {"resolved", std::to_string(found.size())},
                {"elapsed", elapsedSince(started)}});

    std::map<std::string, std::string> toPersist;
    std::set<std::string> absent;
    for (const Episode& episode : candidates) {
        if (!hasNoTranscriptPath(episode)) continue;
        const auto hit = found.find(episode.guid);
        if (hit != found.end()) {
            toPersist[episode.guid] = hit->second.string();
        } else if (episode.status() == EpisodeStatus::done) {
            absent.insert(episode.guid);
        }
    }
    if (!toPersist.empty()) {
        try {
            const std::int64_t written = store.get()->episodes().bulkPersistTranscriptPaths(toPersist);
            Log::info(kLibraryComponent, "Library: persisted resolved transcript paths after batch scan",
                      {{"candidates", std::to_string(toPersist.size())}, {"written", std::to_string(written)}});
        } catch (const std::exception& error) {
            Log::warn(kLibraryComponent, "Library: could not persist resolved transcript paths — next load will re-scan",
                      {{"error", LogRedaction::errorLogText(error)}});
        }
    }
    if (!absent.empty()) {
        try {
            store.get()->meta().addTranscriptAbsentGuids(absent);
            Log::info(kLibraryComponent, "Library: negative-cached unresolvable transcripts",
                      {{"count", std::to_string(absent.size())}});
        } catch (const std::exception& error) {
            Log::warn(kLibraryComponent, "Library: could not persist transcript-absent set — next load will re-scan",
                      {{"error", LogRedaction::errorLogText(error)}});
        }
    }
    return guidsOf(found);
}

}  // namespace quillary::ui
