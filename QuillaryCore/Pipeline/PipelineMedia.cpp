// The road from the claim to the downloaded media, and the OCR route.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Platform/Http/Url.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Instagram/InstagramURLResolver.hpp"
#include "QuillaryCore/Pipeline/Pipeline.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Transcription/TranscriptOrigin.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Pipeline";
constexpr double kDownloadShare = 0.12;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Pipeline::PhaseStep Pipeline::phaseStep(double overall, bool isDownloading) {
    PhaseStep step = isDownloading ? PhaseStep{1, 2, overall / kDownloadShare}
                                   : PhaseStep{2, 2, (overall - kDownloadShare) / (1 - kDownloadShare)};
    step.fraction = std::clamp(step.fraction, 0.0, 1.0);
    return step;
}

bool Pipeline::isUsersOwnFile(const Episode& episode, const std::filesystem::path& mediaPath) {
    auto ownFile = platform::http::filePathFromURL(episode.mp3Url);
    if (!ownFile) return false;
    std::error_code ignored;
    return *ownFile == mediaPath || std::filesystem::equivalent(*ownFile, mediaPath, ignored);
}

std::optional<PipelineResult> Pipeline::rejectByLength(const Run& run) const {
    if (!run.claimed.durationSec || *run.claimed.durationSec <= 0) return std::nullopt;
    const std::optional<Show>& show = run.followedShow;
    if (!show) return std::nullopt;
    const std::int64_t duration = *run.claimed.durationSec;
    const std::int64_t min = show->minDurationSec;
    const std::int64_t max = show->maxDurationSec;
    const bool tooShort = min >= 1 && duration < min;
    const bool tooLong = max >= 1 && duration > max;
    if (!tooShort && !tooLong) return std::nullopt;

    const std::string reason = fmt::format("skipped: length {}s outside [{},{}]", duration, min, max);
    Log::info(kComponent, "Episode outside show's length filter — skipping",
              context(run, {{"durationSec", std::to_string(duration)},
                            {"minSec", std::to_string(min)},
                            {"maxSec", std::to_string(max)}}));
    const EpisodeStatus held = setSkipped(run, reason);
    emitSkippedEvent(run, reason);
    return PipelineResult{run.guid, held, std::nullopt};
}

std::optional<PipelineResult> Pipeline::downloadStage(Run& run) const {
    try {
        setStatusAndPublish(run, EpisodeStatus::downloading);
        const std::string source = run.claimed.mp3Url.empty() ? "(none)" : URLSafety::loggableURL(run.claimed.mp3Url);
        Log::info(kComponent, "Download starting", context(run, {{"source", source}}));
        const auto started = std::chrono::steady_clock::now();
        run.media = downloadWithInstagramReResolve(run);
        emitProgress(run, ProgressPhase::downloading, kDownloadShare);
        recordMedia(run, secondsSince(started));
        setStatusAndPublish(run, EpisodeStatus::downloaded);
        return std::nullopt;
    } catch (...) {
        return failInPhase(run, PipelinePhase::download);
    }
}

std::filesystem::path Pipeline::downloadWithInstagramReResolve(const Run& run) const {
    Episode copy = run.claimed;
    const bool canReResolve = copy.igShortcode.has_value() && static_cast<bool>(reResolveInstagramURL);
    // Takes a fresh link when it differs from the one in hand.
    auto adoptFreshURL = [&](const char* message) {
        std::optional<std::string> fresh = reResolveInstagramURL(copy);
        if (!fresh || *fresh == copy.mp3Url) return false;
        Log::info(kComponent, message, context(run));
        try {
            store.episodes().updateEpisodeMediaURL(run.guid, *fresh);
        } catch (const std::exception&) {
            // The row keeps the old link; this download uses the fresh one.
        }
        copy.mp3Url = *fresh;
        return true;
    };

    if (canReResolve) {
        if (InstagramURLResolver::looksExpired(copy.mp3Url, std::chrono::system_clock::now())) {
            adoptFreshURL("IG media URL looks expired — downloading a freshly re-resolved CDN URL");
        }
    }

    std::shared_ptr<PipelineEventEmitter> events = emitter;
    const std::string guid = run.guid;
    const std::string show = run.show;
    EpisodeDownloader::Progress progress = [events, guid, show](double fraction) {
        if (!events) return;
        events->emit(progressEvent(show, guid, ProgressPhase::downloading, kDownloadShare * fraction));
    };

    try {
        return downloader->download(copy, progress, run.stop);
    } catch (const PipelineError& error) {
        const bool refused = error.kind() == PipelineError::Kind::permanent &&
                             error.message().find("403") != std::string::npos;
        if (!refused || !canReResolve) throw;
        if (!adoptFreshURL("IG download hit 403 — retrying once with a re-resolved CDN URL")) throw;
    }
    return downloader->download(copy, progress, run.stop);
}

void Pipeline::recordMedia(const Run& run, double seconds) const {
    std::optional<double> megabytes;
    std::error_code sizeError;
    const auto bytes = std::filesystem::file_size(run.media, sizeError);
    if (!sizeError) megabytes = static_cast<double>(bytes) / 1'048'576.0;

    if (isUsersOwnFile(run.claimed, run.media)) {
        Log::info(kComponent, "Imported media — not retention-eligible (user's own file)",
                  context(run, {{"path", run.media.string()}}));
    } else {
        try {
            store.episodes().setMp3Path(run.guid, run.media.string());
            Log::info(kComponent, "Download path persisted (retention-eligible)",
                      context(run, {{"path", run.media.string()}}));
        } catch (const std::exception& error) {
            Log::error(kComponent, "Pipeline: failed to persist mp3_path (retention may miss this file)",
                       context(run, {{"error", LogRedaction::errorLogText(error)}}));
        }
    }

    const std::string rate = megabytes && seconds > 0 ? fmt::format("{:.2f}", *megabytes / seconds) : "?";
    Log::info(kComponent, "Download complete",
              context(run, {{"MB", megabytes ? fmt::format("{:.1f}", *megabytes) : "?"},
                            {"seconds", fmt::format("{:.1f}", seconds)},
                            {"MBps", rate}}));
}

PipelineResult Pipeline::ocrRoute(const Run& run) const {
    emitProgress(run, ProgressPhase::transcribing, kDownloadShare);
    std::string text;
    try {
        text = ocrProcessor->process(currentRow(run), run.media, run.stop);
    } catch (...) {
        return failInPhase(run, PipelinePhase::ocr);
    }
    std::filesystem::path transcript;
    try {
        transcript = libraryWriter->write(currentRow(run), std::nullopt, text, run.media);
    } catch (...) {
        return failInPhase(run, PipelinePhase::library);
    }
    emitProgress(run, ProgressPhase::transcribing, 1.0);
    if (auto failed = recordDone(run, transcript, TranscriptOrigin::ocr().storageString())) return *failed;
    Log::info(kComponent, "Episode done (OCR path)", context(run));

    const Episode row = currentRow(run);
    std::string content;
    if (row.description && !row.description->empty()) content = *row.description;
    if (!text.empty()) content += (content.empty() ? "" : "\n") + text;
    indexTranscriptForSearch(run, row.title, content);
    return PipelineResult{run.guid, EpisodeStatus::done, transcript.string()};
}

}  // namespace quillary
