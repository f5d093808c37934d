#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "QuillaryCore/Automation/ForceTranscribeStore.hpp"
#include "QuillaryCore/Correction/EpisodeGlossary.hpp"
#include "QuillaryCore/Correction/TranscriptGlossaryCorrector.hpp"
#include "QuillaryCore/Diagnostics/LogLine.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/Pipeline/Diarizer.hpp"
#include "QuillaryCore/Pipeline/EpisodeDownloader.hpp"
#include "QuillaryCore/Pipeline/ImageOCRProcessor.hpp"
#include "QuillaryCore/Pipeline/LibraryWriter.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Pipeline/PipelineEventEmitter.hpp"
#include "QuillaryCore/Pipeline/PipelinePhase.hpp"
#include "QuillaryCore/Pipeline/PipelineResult.hpp"
#include "QuillaryCore/Pipeline/ProgressPhase.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"

namespace quillary {

// A fresh media address for an Instagram episode whose link expired or was
// refused, or nothing. Called from the run's thread; never throws.
using InstagramReResolver = std::function<std::optional<std::string>(const Episode&)>;

// The caption fetch of the YouTube resolvers: the author-made (isAuto false)
// or automatic track of a video as WebVTT text, for the hinted language, or
// nothing. Blocking; never throws.
using YouTubeCaptionFetch = std::function<std::optional<std::string>(
    const std::string& videoURL, bool isAuto, const std::optional<std::string>& langHint, std::stop_token stop)>;

// The job of one claimed episode, from download to its final status. It
// writes every status, the job row, the media path and the search index
// itself and never throws: every outcome, every failure included, ends as a
// PipelineResult. A value: the queue worker copies it into each run, and all
// copies share the collaborators and the emitter.
class Pipeline {
public:
    static constexpr int maxAttempts = 3;
    // Engine failures are retried once, on the same stored attempt count.
    static constexpr int transcribeAttemptLimit = 2;
    static constexpr std::string_view modelLoadingPhase = rawValue(ProgressPhase::modelLoading);
    static constexpr std::string_view diarizingPhase = rawValue(ProgressPhase::diarizing);

    // A shared, serialized connection: using it changes nothing of the record.
    mutable StateStore store;
    std::shared_ptr<EpisodeDownloader> downloader;
    std::shared_ptr<Transcriber> transcriber;
    std::shared_ptr<ImageOCRProcessor> ocrProcessor;
    std::shared_ptr<LibraryWriter> libraryWriter;
    // Absent: the run publishes no events at all.
    std::shared_ptr<PipelineEventEmitter> emitter;
    ForceTranscribeStore forceStore;
    // Absent: no speaker labels.
    std::shared_ptr<Diarizer> diarizer;
    InstagramReResolver reResolveInstagramURL;
    // Absent: YouTube episodes go straight to the engine.
    YouTubeCaptionFetch captionFetch;

    // With a bus the pipeline gets an emitter of its own over it; the bus
    // must outlive every copy of the pipeline.
    Pipeline(StateStore store, std::shared_ptr<EpisodeDownloader> downloader, std::shared_ptr<Transcriber> transcriber,
             std::shared_ptr<ImageOCRProcessor> ocrProcessor, std::shared_ptr<LibraryWriter> libraryWriter,
             EventBus* bus, ForceTranscribeStore forceStore, std::shared_ptr<Diarizer> diarizer = nullptr,
             InstagramReResolver reResolveInstagramURL = {}, YouTubeCaptionFetch captionFetch = {});

    // Blocking; `stop` is the run's cancellation, which reaches the
    // downloader, the engine and the diarizer.
    PipelineResult process(const Episode& claimed, std::stop_token stop = {}) const;

    static std::int32_t currentPID();
    // Image posts take the OCR route.
    static bool isImagePost(const Episode& episode);

    struct PhaseStep {
        int step = 1;
        int total = 2;
        double fraction = 0;
        bool operator==(const PhaseStep&) const = default;
    };
    // A run as the first (download) or second step of two.
    static PhaseStep phaseStep(double overall, bool isDownloading);

    // Language hint, glossary and engine hints of one episode.
    struct Correction {
        EpisodeGlossary glossary;
        TranscriptionContext context;
    };
    static Correction buildCorrection(const Episode& episode, const std::optional<Show>& show,
                                      const std::optional<std::string>& language,
                                      TranscriptGlossaryCorrector::Level level);
    static std::optional<std::string> languageHint(const Episode& episode, const std::optional<Show>& show);
    // The caption-first result for a YouTube episode, or nothing (the engine
    // then runs). Never throws.
    static std::optional<TranscriptionResult> youTubeCaptionResult(const YouTubeCaptionFetch& fetch,
                                                                   const std::string& videoURL, const std::string& pref,
                                                                   const std::optional<std::string>& langHint,
                                                                   const std::optional<Settings>& settings,
                                                                   std::stop_token stop);
    // Whether the media file is the user's own (an imported file used where
    // it lies): such a file is never recorded for retention and never deleted.
    static bool isUsersOwnFile(const Episode& episode, const std::filesystem::path& mediaPath);

private:
    // What one call of process() carries from step to step.
    // Settings and the followed show are read once, when the run starts, so
    // every stage works from the same snapshot.
    struct Run {
        const Episode& claimed;
        std::string guid;
        std::string show;
        std::stop_token stop;
        std::filesystem::path media;
        std::optional<Settings> settings;
        std::optional<Show> followedShow;
    };
    struct Transcription;

    // The road's stages.
    std::optional<PipelineResult> rejectByLength(const Run& run) const;
    std::optional<PipelineResult> downloadStage(Run& run) const;
    std::filesystem::path downloadWithInstagramReResolve(const Run& run) const;
    void recordMedia(const Run& run, double seconds) const;
    PipelineResult ocrRoute(const Run& run) const;
    PipelineResult transcribeRoute(const Run& run) const;
    std::optional<TranscriptionResult> transcribeWithEngine(const Run& run, const Transcription& work,
                                                            PipelineResult& failure) const;
    TranscriptionResult applyCorrection(const Run& run, const Transcription& work, TranscriptionResult result) const;
    std::optional<PipelineResult> rejectWithoutSpeech(const Run& run, const TranscriptionResult& result) const;
    TranscriptionResult labelSpeakers(const Run& run, TranscriptionResult result) const;
    PipelineResult complete(const Run& run, const TranscriptionResult& result) const;
    void deleteAudio(const Run& run) const;

    // Failure handling: each records the outcome and returns the result.
    PipelineResult handlePipelineError(const PipelineError& error, const std::string& guid, PipelinePhase phase) const;
    PipelineResult transcribeRetryOnceOrFail(const std::string& guid, const std::string& showSlug,
                                             const std::string& reason) const;
    // Inside a catch block: the current exception, mapped for the phase.
    PipelineResult failInPhase(const Run& run, PipelinePhase phase) const;
    // A failure of the transcription step, classified.
    PipelineResult recordTranscriptionFailure(const Run& run, const std::exception_ptr& error) const;
    // The done status; a failed write becomes the finalize failure's result.
    std::optional<PipelineResult> recordDone(const Run& run, const std::filesystem::path& transcript,
                                             const std::optional<std::string>& origin) const;
    // The status the row holds now (after a write that failed).
    EpisodeStatus heldStatus(const std::string& guid) const;
    std::int64_t storedAttempts(const std::string& guid) const;

    // Small helpers.
    Episode currentRow(const Run& run) const;
    std::optional<Show> showConfig(const std::string& slug) const;
    // settings.yaml read afresh; nothing when it cannot be read.
    static std::optional<Settings> readSettings();
    // Writes the status; a returned lifecycle event goes to the emitter.
    void setStatusAndPublish(const Run& run, EpisodeStatus status,
                             const std::optional<std::string>& transcriptPath = std::nullopt,
                             const std::optional<std::string>& transcriptOrigin = std::nullopt) const;
    // The stored "episode.failed" event of a failure that ended the episode
    // goes to the emitter; a retried attempt has none.
    void publishFailure(const FailureRecord& record) const;
    // The status the row holds afterwards: skipped, unless the write failed.
    EpisodeStatus setSkipped(const Run& run, const std::string& reason) const;
    // An "episode.progress" event of the run's episode.
    static Event progressEvent(const std::string& show, const std::string& guid, ProgressPhase phase, double fraction);
    void emitProgress(const Run& run, ProgressPhase phase, double fraction) const;
    void emitModelLoading(const Run& run) const;
    void emitSkippedEvent(const Run& run, const std::string& reason) const;
    void indexTranscriptForSearch(const Run& run, const std::string& title, const std::string& content) const;
    std::vector<TranscriptionSegment> correctedSegments(const Run& run, const std::vector<TranscriptionSegment>& segments,
                                                        const EpisodeGlossary& glossary,
                                                        TranscriptGlossaryCorrector::Level level) const;
    void endJob(const Run& run) const;
    PipelineResult finish(const Run& run, PipelineResult result) const;
    static LogContext context(const Run& run, LogContext extra = {});
};

}  // namespace quillary
