// How a failed step becomes a status, a log line and the run's result.
//
// When the database refuses the write that records an outcome, the result
// reports the status the row really holds (re-read), never the one that was
// meant to be written: the row then waits in flight for the crash reclaim.
#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Errors/ErrorText.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Pipeline/ErrorCategory.hpp"
#include "QuillaryCore/Pipeline/Pipeline.hpp"
#include "QuillaryCore/Tools/Timeout.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Pipeline";

// The error handed to failure handling for the download, OCR and library
// phases: a PipelineError unchanged, a stop request as a cancellation, any
// other error as permanent with its description.
PipelineError asPipelineError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PipelineError& failure) {
        return failure;
    } catch (const platform::concurrency::CancelledError& cancelled) {
        return PipelineError::cancelled(cancelled.what());
    } catch (const std::exception& other) {
        return PipelineError(PipelineError::Kind::permanent, other.what(), LogRedaction::errorLogText(other));
    } catch (...) {
        return PipelineError::permanent(platform::errorText(error));
    }
}

}  // namespace

EpisodeStatus Pipeline::heldStatus(const std::string& guid) const {
    try {
        if (auto row = store.episodes().episode(guid)) {
            if (auto status = row->status()) return *status;
        }
    } catch (const std::exception&) {
        // Unreadable now: the fallback below is what the claim wrote.
    }
    // The claim set it, and nothing after it could be confirmed.
    return EpisodeStatus::downloading;
}

std::int64_t Pipeline::storedAttempts(const std::string& guid) const {
    try {
        if (auto row = store.episodes().episode(guid)) return row->attempts;
    } catch (const std::exception&) {
        // Unreadable now: the run counts from no earlier attempts.
    }
    return 0;
}

void Pipeline::publishFailure(const FailureRecord& record) const {
    if (record.event && emitter) emitter->emit(*record.event);
}

PipelineResult Pipeline::failInPhase(const Run& run, PipelinePhase phase) const {
    return handlePipelineError(asPipelineError(std::current_exception()), run.guid, phase);
}

PipelineResult Pipeline::recordTranscriptionFailure(const Run& run, const std::exception_ptr& error) const {
    try {
        std::rethrow_exception(error);
    } catch (const platform::concurrency::CancelledError&) {
        return handlePipelineError(PipelineError::cancelled("transcription cancelled"), run.guid,
                                   PipelinePhase::transcribe);
    } catch (const TimeoutError& timeout) {
        const std::string seconds = fmt::format("{:.0f}", timeout.seconds());
        Log::error(kComponent, "Pipeline: model load timed out — requeue (transient)",
                   context(run, {{"timeoutSec", seconds}}));
        return handlePipelineError(PipelineError::transient("model load timed out after " + seconds + "s"), run.guid,
                                   PipelinePhase::transcribe);
    } catch (const PipelineError& failure) {
        return handlePipelineError(failure, run.guid, PipelinePhase::transcribe);
    } catch (...) {
        return transcribeRetryOnceOrFail(run.guid, run.show, platform::errorText(error));
    }
}

std::optional<PipelineResult> Pipeline::recordDone(const Run& run, const std::filesystem::path& transcript,
                                                   const std::optional<std::string>& origin) const {
    try {
        setStatusAndPublish(run, EpisodeStatus::done, transcript.string(), origin);
        return std::nullopt;
    } catch (const std::exception& error) {
        const PipelineError failure(PipelineError::Kind::transient, std::string("finalize: ") + error.what(),
                                    "finalize: " + LogRedaction::errorLogText(error));
        return handlePipelineError(failure, run.guid, PipelinePhase::finalize);
    }
}

EpisodeStatus Pipeline::setSkipped(const Run& run, const std::string& reason) const {
    try {
        store.episodes().setStatus(run.guid, EpisodeStatus::skipped, reason);
        return EpisodeStatus::skipped;
    } catch (const std::exception& error) {
        Log::error(kComponent, "Pipeline: skip-status write failed (episode may re-process)",
                   context(run, {{"error", LogRedaction::scrubbedError(error)}}));
        return heldStatus(run.guid);
    }
}

PipelineResult Pipeline::handlePipelineError(const PipelineError& error, const std::string& guid,
                                             PipelinePhase failedPhase) const {
    const std::string phase(rawValue(failedPhase));
    const std::string& message = error.message();
    const std::string logged = LogRedaction::scrub(error.logDescription());
    auto outcome = [&](EpisodeStatus status) { return PipelineResult{guid, status, std::nullopt}; };
    // Runs the write; on failure logs `failureLine` and gives the row's real status.
    auto recorded = [&](EpisodeStatus status, const char* failureLine, const std::function<void()>& write) {
        try {
            write();
            return outcome(status);
        } catch (const std::exception& writeError) {
            Log::error(kComponent, failureLine,
                       {{"guid", guid}, {"phase", phase}, {"error", LogRedaction::scrubbedError(writeError)}});
            return outcome(heldStatus(guid));
        }
    };
    auto requeueAtOnce = [&] {
        store.episodes().setStatus(guid, EpisodeStatus::pending);
        store.episodes().clearAttemptedAt(guid);
    };

    switch (error.kind()) {
        case PipelineError::Kind::transient: {
            const std::string text = "[" + phase + "] transient: " + message;
            const std::int64_t attempt = storedAttempts(guid) + 1;
            const bool retry = attempt < maxAttempts;
            Log::warn(kComponent, "Episode transient failure",
                      {{"guid", guid},
                       {"phase", phase},
                       {"msg", logged},
                       {"attempt", fmt::format("{}/{}", attempt, maxAttempts)},
                       {"retry", retry ? "true" : "false"}});
            return recorded(retry ? EpisodeStatus::pending : EpisodeStatus::failed,
                            "Pipeline: recordFailure(transient) write failed", [&] {
                                publishFailure(store.episodes().recordFailure(guid, text, std::string(ErrorCategory::network),
                                                                       retry));
                            });
        }
        case PipelineError::Kind::permanent: {
            const std::string text = "[" + phase + "] permanent: " + message;
            Log::error(kComponent, "Episode permanent failure", {{"guid", guid}, {"phase", phase}, {"msg", logged}});
            const std::string category = ErrorCategory::classify(phase, message);
            return recorded(EpisodeStatus::failed, "Pipeline: recordFailure(permanent) write failed",
                            [&] { publishFailure(store.episodes().recordFailure(guid, text, category, false)); });
        }
        case PipelineError::Kind::skipped:
            Log::info(kComponent, "Episode skipped", {{"guid", guid}, {"phase", phase}, {"reason", logged}});
            return recorded(EpisodeStatus::skipped, "Pipeline: skipped-status write failed",
                            [&] { store.episodes().setStatus(guid, EpisodeStatus::skipped); });
        case PipelineError::Kind::cancelled:
            Log::info(kComponent, "Pipeline: step cancelled — episode requeued",
                      {{"guid", guid}, {"phase", phase}, {"reason", logged}});
            return recorded(EpisodeStatus::pending, "Pipeline: cancel requeue write failed", requeueAtOnce);
        case PipelineError::Kind::diskFull: {
            Log::warn(kComponent, "Pipeline: disk full — episode requeued, pausing queue",
                      {{"guid", guid}, {"phase", phase}, {"msg", logged}});
            PipelineResult result =
                recorded(EpisodeStatus::pending, "Pipeline: disk-full requeue write failed", requeueAtOnce);
            if (emitter) emitter->emit(Event(EventType::queueDiskFull, std::nullopt, guid, {}));
            return result;
        }
    }
    return outcome(heldStatus(guid));
}

PipelineResult Pipeline::transcribeRetryOnceOrFail(const std::string& guid, const std::string& showSlug,
                                                   const std::string& reason) const {
    const std::int64_t attempt = storedAttempts(guid) + 1;
    const bool retry = attempt < transcribeAttemptLimit;
    Log::warn(kComponent, std::string("Transcription failure — ") + (retry ? "will retry" : "failing"),
              {{"guid", guid},
               {"show", showSlug},
               {"attempt", fmt::format("{}/{}", attempt, transcribeAttemptLimit)},
               {"reason", LogRedaction::scrub(reason)}});
    const std::string text = "[" + std::string(rawValue(PipelinePhase::transcribe)) + "] " + reason;
    const std::string category = ErrorCategory::classify(rawValue(PipelinePhase::transcribe), reason);
    try {
        publishFailure(store.episodes().recordFailure(guid, text, category, retry));
        return PipelineResult{guid, retry ? EpisodeStatus::pending : EpisodeStatus::failed, std::nullopt};
    } catch (const std::exception& error) {
        Log::error(kComponent, "Pipeline: recordFailure(transcribe) write failed",
                   {{"guid", guid}, {"show", showSlug}, {"error", LogRedaction::scrubbedError(error)}});
        return PipelineResult{guid, heldStatus(guid), std::nullopt};
    }
}

}  // namespace quillary
