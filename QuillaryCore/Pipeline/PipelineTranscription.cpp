// The transcription route: correction set-up, captions first, the engine,
// the speech check, speakers and completion.
#include <chrono>
#include <set>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Diarization/SpeakerAssignment.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Pipeline/Pipeline.hpp"
#include "QuillaryCore/Sources/CaptionFallback.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Tools/ProgressThrottle.hpp"
#include "QuillaryCore/Transcription/NoSpeechDetector.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriptionEngine.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Pipeline";
constexpr double kDownloadShare = 0.12;
constexpr double kEngineShare = 0.78;
constexpr double kDiarizeStart = 0.9;
constexpr double kDiarizeShare = 0.08;

TranscriptGlossaryCorrector::Level correctionLevel(const std::optional<Settings>& settings) {
    if (!settings) return TranscriptGlossaryCorrector::Level::conservative;
    return correctionLevelFromRawValue(settings->properNounCorrection)
        .value_or(TranscriptGlossaryCorrector::Level::conservative);
}

bool isYouTubeEpisode(const std::optional<Show>& show, const std::string& mediaURL) {
    if (show && show->sourceKind() == ShowSourceKind::youtube) return true;
    return YouTubeLinkRules::mentionsYouTube(mediaURL);
}

std::string joinedTexts(const std::vector<TranscriptionSegment>& segments) {
    std::vector<std::string> texts;
    texts.reserve(segments.size());
    for (const auto& segment : segments) texts.push_back(segment.text);
    return StringPieces::join(texts, " ");
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

struct Pipeline::Transcription {
    std::optional<Show> show;
    std::optional<std::string> language;
    TranscriptGlossaryCorrector::Level level = TranscriptGlossaryCorrector::Level::conservative;
    Correction correction;
};

std::optional<std::string> Pipeline::languageHint(const Episode& episode, const std::optional<Show>& show) {
    if (episode.detectedLanguage && !episode.detectedLanguage->empty()) return episode.detectedLanguage;
    if (show && !Show::isAutoLanguage(show->language)) return show->language;
    return std::nullopt;
}

Pipeline::Correction Pipeline::buildCorrection(const Episode& episode, const std::optional<Show>& show,
                                               const std::optional<std::string>& language,
                                               TranscriptGlossaryCorrector::Level level) {
    const std::string showName = show ? displayName(*show) : episode.showSlug;
    const std::optional<std::string> author = show ? show->author : std::nullopt;
    const std::string promptSource = show ? show->whisperPrompt : std::string();
    Correction correction;
    correction.glossary = EpisodeGlossary::build(episode.title, episode.description, showName, author, promptSource);

    std::vector<std::string> words;
    if (level != TranscriptGlossaryCorrector::Level::off) {
        for (const auto& term : correction.glossary.terms) words.push_back(term.text);
    }
    std::vector<std::string> promptParts;
    const std::string trimmedPrompt = StringPieces::trimWhitespaceAndNewlines(promptSource);
    if (!trimmedPrompt.empty()) promptParts.push_back(trimmedPrompt);
    if (!words.empty()) promptParts.push_back(StringPieces::join(words, ", "));

    correction.context.glossary = std::move(words);
    if (!promptParts.empty()) correction.context.prompt = StringPieces::join(promptParts, ". ");
    correction.context.language = language;
    return correction;
}

std::optional<TranscriptionResult> Pipeline::youTubeCaptionResult(const YouTubeCaptionFetch& fetch,
                                                                  const std::string& videoURL, const std::string& pref,
                                                                  const std::optional<std::string>& langHint,
                                                                  const std::optional<Settings>& settings,
                                                                  std::stop_token stop) {
    if (!fetch) return std::nullopt;
    const std::string mode = settings ? settings->captionFallbackMode : "manual_whisper";
    for (const std::string& source : CaptionFallback::sourceChain(pref, mode)) {
        if (source == "whisper") return std::nullopt;
        if (source != "manual" && source != "auto") continue;
        const bool isAuto = source == "auto";
        std::optional<std::string> vtt = fetch(videoURL, isAuto, langHint, stop);
        if (!vtt) continue;
        std::optional<TranscriptionResult> result = TranscriptFormat::captionResult(*vtt, langHint, isAuto);
        if (!result) continue;
        return result->withOrigin(TranscriptOrigin::captions(isAuto ? TranscriptOrigin::CaptionKind::automatic
                                                                    : TranscriptOrigin::CaptionKind::manual));
    }
    return std::nullopt;
}

PipelineResult Pipeline::transcribeRoute(const Run& run) const {
    const Episode row = currentRow(run);
    Transcription work;
    work.show = run.followedShow;
    work.language = languageHint(row, work.show);
    work.level = correctionLevel(run.settings);
    work.correction = buildCorrection(row, work.show, work.language, work.level);

    try {
        setStatusAndPublish(run, EpisodeStatus::transcribing);
    } catch (...) {
        return recordTranscriptionFailure(run, std::current_exception());
    }

    std::optional<TranscriptionResult> result;
    if (isYouTubeEpisode(work.show, row.mp3Url)) {
        emitProgress(run, ProgressPhase::transcribing, 0.6);
        result = youTubeCaptionResult(captionFetch, row.mp3Url, work.show ? work.show->youtubeTranscriptPref : "",
                                      work.language, run.settings, run.stop);
        if (result) {
            Log::info(kComponent, "Transcript from YouTube captions (skipped Whisper)",
                      context(run, {{"segments", std::to_string(result->segments.size())}}));
            emitProgress(run, ProgressPhase::transcribing, 0.9);
        }
    }
    if (!result) {
        PipelineResult failure;
        result = transcribeWithEngine(run, work, failure);
        if (!result) return failure;
    }

    if (StringPieces::trimWhitespaceAndNewlines(result->text).empty() && result->segments.empty()) {
        return transcribeRetryOnceOrFail(run.guid, run.show, "transcription produced no transcript");
    }
    TranscriptionResult current = applyCorrection(run, work, std::move(*result));
    if (auto skipped = rejectWithoutSpeech(run, current)) return *skipped;
    current = labelSpeakers(run, std::move(current));
    return complete(run, current);
}

std::optional<TranscriptionResult> Pipeline::transcribeWithEngine(const Run& run, const Transcription& work,
                                                                  PipelineResult& failure) const {
    auto throttle = std::make_shared<ProgressThrottle>(0.002, 0.25);
    auto heartbeat = std::make_shared<HeartbeatThrottle>(30);
    std::shared_ptr<PipelineEventEmitter> events = emitter;
    StateStore database = store;
    const std::string guid = run.guid;
    const std::string show = run.show;
    Transcriber::Progress progress = [=](double fraction) mutable {
        const double overall = kDownloadShare + kEngineShare * fraction;
        if (throttle->shouldEmit(overall) && events) {
            events->emit(progressEvent(show, guid, ProgressPhase::transcribing, overall));
        }
        if (heartbeat->shouldBeat()) {
            try {
                database.jobs().heartbeatJob(guid, currentPID());
            } catch (const std::exception&) {
                // A missed beat only weakens the reclaim guard until the next one.
            }
        }
    };

    try {
        if (!transcriber->isWarm()) {
            Log::info(kComponent, "Model not yet loaded — emitting modelLoading stage before transcribe", context(run));
            emitModelLoading(run);
        }
        TranscriptionResult result =
            transcriber->transcribe(run.media, work.language, work.correction.context, progress, run.stop);
        platform::concurrency::throwIfStopped(run.stop);
        return result;
    } catch (...) {
        failure = recordTranscriptionFailure(run, std::current_exception());
        return std::nullopt;
    }
}

TranscriptionResult Pipeline::applyCorrection(const Run& run, const Transcription& work,
                                              TranscriptionResult result) const {
    if (work.level == TranscriptGlossaryCorrector::Level::off || result.segments.empty()) return result;
    std::vector<TranscriptionSegment> corrected =
        correctedSegments(run, result.segments, work.correction.glossary, work.level);
    if (corrected == result.segments) return result;
    std::string text = joinedTexts(corrected);
    return TranscriptionResult{std::move(text), std::move(corrected), result.language, result.origin};
}

std::vector<TranscriptionSegment> Pipeline::correctedSegments(const Run& run,
                                                              const std::vector<TranscriptionSegment>& segments,
                                                              const EpisodeGlossary& glossary,
                                                              TranscriptGlossaryCorrector::Level level) const {
    if (level == TranscriptGlossaryCorrector::Level::off || segments.empty() || glossary.terms.empty()) {
        return segments;
    }
    int replacements = 0;
    auto report = [&](const std::string& from, const std::string& to) {
        ++replacements;
        Log::info("Correct", "'" + from + "' \u2192 '" + to + "'", context(run, {{"from", from}, {"to", to}}));
    };
    std::vector<TranscriptionSegment> corrected = TranscriptGlossaryCorrector(level).correct(segments, glossary, report);
    if (replacements > 0) {
        const char* levelName = level == TranscriptGlossaryCorrector::Level::aggressive ? "aggressive" : "conservative";
        Log::info("Correct", "Proper-noun correction applied",
                  context(run, {{"replacements", std::to_string(replacements)}, {"level", levelName}}));
    }
    return corrected;
}

std::optional<PipelineResult> Pipeline::rejectWithoutSpeech(const Run& run, const TranscriptionResult& result) const {
    const Episode row = currentRow(run);
    std::optional<double> duration;
    if (row.durationSec) duration = static_cast<double>(*row.durationSec);

    const bool forced = forceStore.isForced(run.guid);
    if (forced) {
        forceStore.clear(run.guid);
        Log::info(kComponent, "Force-transcribe override — bypassing no-speech skip", context(run));
    }
    const std::optional<Show>& show = run.followedShow;
    if (forced) return std::nullopt;

    const NoSpeechVerdict verdict = NoSpeechDetector::classify(result, duration);
    if (!show || show->assumeSpeech) {
        if (verdict.isNoSpeech) {
            Log::info(kComponent, "assumeSpeech — no-speech skip bypassed (show is 'Always spoken word')",
                      context(run, {{"wouldHaveSkipped", verdict.reason.value_or("music/instrumental")}}));
        }
        return std::nullopt;
    }
    if (!verdict.isNoSpeech) return std::nullopt;

    const std::string reason = verdict.reason.value_or("No speech detected — likely music/instrumental");
    Log::info(kComponent, "Episode no-speech detected — skipping", context(run, {{"reason", reason}}));
    const EpisodeStatus held = setSkipped(run, reason);
    emitSkippedEvent(run, reason);
    return PipelineResult{run.guid, held, std::nullopt};
}

TranscriptionResult Pipeline::labelSpeakers(const Run& run, TranscriptionResult result) const {
    if (run.settings && !run.settings->diarizationEnabled) return result;
    if (!diarizer || result.segments.empty()) return result;

    const auto started = std::chrono::steady_clock::now();
    Log::info("Diarize", "Diarization stage starting",
              context(run, {{"file", run.media.filename().string()},
                            {"asrSegments", std::to_string(result.segments.size())}}));
    emitProgress(run, ProgressPhase::diarizing, kDiarizeStart);

    std::shared_ptr<PipelineEventEmitter> events = emitter;
    const std::string guid = run.guid;
    const std::string show = run.show;
    Diarizer::Progress progress = [events, guid, show](double fraction) {
        if (!events) return;
        const double overall = fraction >= 1 ? kDiarizeStart + kDiarizeShare
                                             : kDiarizeStart + kDiarizeShare * std::max(fraction, 0.0);
        events->emit(progressEvent(show, guid, ProgressPhase::diarizing, overall));
    };

    try {
        const std::vector<SpeakerSegment> turns = diarizer->diarize(run.media, progress, run.stop);
        std::vector<TranscriptionSegment> labelled = SpeakerAssignment::assign(result.segments, turns);
        std::set<int> speakers;
        for (const auto& segment : labelled) {
            if (segment.speaker) speakers.insert(*segment.speaker);
        }
        Log::info("Diarize", "Diarization applied",
                  context(run, {{"speakerSpans", std::to_string(turns.size())},
                                {"distinctSpeakers", std::to_string(speakers.size())},
                                {"seconds", fmt::format("{:.1f}", secondsSince(started))}}));
        return TranscriptionResult{result.text, std::move(labelled), result.language, result.origin};
    } catch (const std::exception& error) {
        Log::error("Diarize", "Pipeline: diarization failed — writing speaker-free transcript",
                   context(run, {{"error", LogRedaction::errorLogText(error)}}));
        return result;
    }
}

PipelineResult Pipeline::complete(const Run& run, const TranscriptionResult& result) const {
    std::filesystem::path transcript;
    try {
        transcript = libraryWriter->write(currentRow(run), result, std::nullopt, run.media);
    } catch (...) {
        return failInPhase(run, PipelinePhase::library);
    }
    emitProgress(run, ProgressPhase::transcribing, 1.0);
    std::optional<std::string> origin;
    if (result.origin) origin = result.origin->storageString();
    if (auto failed = recordDone(run, transcript, origin)) return *failed;
    Log::info(kComponent, "Episode done (transcribe path)", context(run, {{"origin", origin.value_or("unknown")}}));

    deleteAudio(run);
    const Episode row = currentRow(run);
    const std::string srt = SusurrantTranscriptionEngine::buildSRT(result.segments);
    indexTranscriptForSearch(run, row.title, srt.empty() ? result.text : TranscriptFormat::srtToPlainText(srt));
    return PipelineResult{run.guid, EpisodeStatus::done, transcript.string()};
}

void Pipeline::deleteAudio(const Run& run) const {
    if (run.settings && !run.settings->deleteMp3AfterTranscribe) return;
    if (isUsersOwnFile(run.claimed, run.media)) return;
    std::error_code error;
    if (!std::filesystem::exists(run.media, error)) return;
    if (!std::filesystem::remove(run.media, error) || error) {
        Log::error(kComponent, "Audio deletion after transcription failed",
                   context(run, {{"error", error ? error.message() : "the file could not be removed"}}));
        return;
    }
    try {
        store.episodes().clearMp3Path(run.guid);
    } catch (const std::exception&) {
        // The row keeps a path to a file that is gone; retention skips missing files.
    }
    Log::info(kComponent, "Audio deleted after transcription", context(run, {{"path", run.media.string()}}));
}

}  // namespace quillary
