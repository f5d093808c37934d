#include "QuillaryCore/Pipeline/Pipeline.hpp"

#include <unistd.h>

#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Pipeline";

}  // namespace

Pipeline::Pipeline(StateStore store, std::shared_ptr<EpisodeDownloader> downloader,
                   std::shared_ptr<Transcriber> transcriber, std::shared_ptr<ImageOCRProcessor> ocrProcessor,
                   std::shared_ptr<LibraryWriter> libraryWriter, EventBus* bus, ForceTranscribeStore forceStore,
                   std::shared_ptr<Diarizer> diarizer, InstagramReResolver reResolveInstagramURL,
                   YouTubeCaptionFetch captionFetch)
    : store(std::move(store)),
      downloader(std::move(downloader)),
      transcriber(std::move(transcriber)),
      ocrProcessor(std::move(ocrProcessor)),
      libraryWriter(std::move(libraryWriter)),
      emitter(bus ? std::make_shared<PipelineEventEmitter>(*bus) : nullptr),
      forceStore(std::move(forceStore)),
      diarizer(std::move(diarizer)),
      reResolveInstagramURL(std::move(reResolveInstagramURL)),
      captionFetch(std::move(captionFetch)) {}

std::int32_t Pipeline::currentPID() {
    static const std::int32_t pid = static_cast<std::int32_t>(::getpid());
    return pid;
}

bool Pipeline::isImagePost(const Episode& episode) { return MarkdownLibraryWriter::isImagePost(episode); }

PipelineResult Pipeline::process(const Episode& claimed, std::stop_token stop) const {
    Run run{claimed, claimed.guid, claimed.showSlug, std::move(stop), {}, {}, {}};
    const bool imagePost = isImagePost(claimed);
    Log::debug(kComponent, "Pipeline starting",
               context(run, {{"route", imagePost ? "ocr" : "transcribe"}, {"attempts", std::to_string(claimed.attempts)}}));

    try {
        if (!store.episodes().episode(run.guid)) {
            Log::info(kComponent, "Pipeline: episode row missing (show deleted after claim) — skipping", context(run));
            return PipelineResult{run.guid, EpisodeStatus::skipped, std::nullopt};
        }
    } catch (const std::exception&) {
        // An unreadable row still counts as present.
    }

    try {
        store.jobs().beginJob(run.guid, currentPID(), JobRepository::pipelineJobKind);
    } catch (const std::exception& error) {
        Log::error(kComponent, "Pipeline: beginJob failed (reclaim guard weakened for this episode)",
                   context(run, {{"error", LogRedaction::errorLogText(error)}}));
    }

    run.settings = readSettings();
    run.followedShow = showConfig(run.show);
    if (auto skipped = rejectByLength(run)) return finish(run, *skipped);
    if (auto failed = downloadStage(run)) return finish(run, *failed);
    return finish(run, imagePost ? ocrRoute(run) : transcribeRoute(run));
}

Episode Pipeline::currentRow(const Run& run) const {
    try {
        if (auto row = store.episodes().episode(run.guid)) return *row;
    } catch (const std::exception&) {
        // An unreadable row falls back to the claimed one, which the run already holds.
    }
    return run.claimed;
}

std::optional<Show> Pipeline::showConfig(const std::string& slug) const {
    try {
        const Watchlist watchlist = Watchlist::load(Paths::watchlistURL());
        for (const Show& show : watchlist.shows) {
            if (show.slug == slug) return show;
        }
    } catch (const std::exception& error) {
        Log::error(kComponent, "Pipeline: watchlist load failed — proceeding with defaults for this show",
                   {{"show", slug}, {"error", LogRedaction::errorLogText(error)}});
    }
    return std::nullopt;
}

std::optional<Settings> Pipeline::readSettings() {
    try {
        return SettingsStore::load(Paths::settingsURL(), false);
    } catch (const std::exception&) {
        // Unreadable settings mean the defaults, which each stage applies.
        return std::nullopt;
    }
}

void Pipeline::setStatusAndPublish(const Run& run, EpisodeStatus status,
                                   const std::optional<std::string>& transcriptPath,
                                   const std::optional<std::string>& transcriptOrigin) const {
    std::optional<Event> lifecycle =
        store.episodes().setStatus(run.guid, status, std::nullopt, transcriptPath, transcriptOrigin);
    if (lifecycle && emitter) emitter->emit(std::move(*lifecycle));
}

Event Pipeline::progressEvent(const std::string& show, const std::string& guid, ProgressPhase phase, double fraction) {
    return Event(EventType::episodeProgress, show, guid,
                 {{"phase", std::string(rawValue(phase))}, {"fraction", fraction}});
}

void Pipeline::emitProgress(const Run& run, ProgressPhase phase, double fraction) const {
    if (emitter) emitter->emit(progressEvent(run.show, run.guid, phase, fraction));
}

void Pipeline::emitModelLoading(const Run& run) const { emitProgress(run, ProgressPhase::modelLoading, 0); }

void Pipeline::emitSkippedEvent(const Run& run, const std::string& reason) const {
    if (!emitter) return;
    emitter->emit(Event(EventType::episodeSkipped, run.show, run.guid, {{"reason", reason}}));
}

void Pipeline::indexTranscriptForSearch(const Run& run, const std::string& title, const std::string& content) const {
    try {
        store.searchIndex().indexTranscript(run.guid, run.show, title, content);
        Log::debug(kComponent, "Pipeline: indexed transcript for search",
                   context(run, {{"chars", std::to_string(platform::unicode::graphemeCount(content))}}));
    } catch (const std::exception& error) {
        Log::error(kComponent, "Pipeline: transcript FTS index upsert failed (search may miss this episode)",
                   context(run, {{"error", LogRedaction::errorLogText(error)}}));
    }
}

void Pipeline::endJob(const Run& run) const {
    try {
        store.jobs().endJob(run.guid, currentPID(), std::nullopt);
    } catch (const std::exception& error) {
        Log::error(kComponent, "Pipeline: endJob failed (stale job row may linger until it goes stale)",
                   context(run, {{"error", LogRedaction::errorLogText(error)}}));
    }
}

PipelineResult Pipeline::finish(const Run& run, PipelineResult result) const {
    endJob(run);
    return result;
}

LogContext Pipeline::context(const Run& run, LogContext extra) {
    LogContext pairs{{"guid", run.guid}, {"show", run.show}};
    pairs.insert(pairs.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    return pairs;
}

}  // namespace quillary
