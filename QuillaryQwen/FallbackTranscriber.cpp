#include "QuillaryQwen/FallbackTranscriber.hpp"

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"

namespace quillary::qwen {
namespace {

bool isCancellation(const std::exception& error, const std::stop_token& stop) {
    if (dynamic_cast<const platform::concurrency::CancelledError*>(&error)) return true;
    if (auto failure = dynamic_cast<const PipelineError*>(&error))
        if (failure->kind() == PipelineError::Kind::cancelled) return true;
    // An engine interrupted by the stop request may report it as any error.
    return stop.stop_requested();
}

}  // namespace

FallbackTranscriber::FallbackTranscriber(std::shared_ptr<Transcriber> primary, std::shared_ptr<Transcriber> fallback)
    : primary_(std::move(primary)), fallback_(std::move(fallback)) {}

bool FallbackTranscriber::isWarm() {
    return primaryDisabled_ ? fallback_->isWarm() : primary_->isWarm();
}

TranscriptionResult FallbackTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                    const std::optional<std::string>& language, std::stop_token stop) {
    return transcribe(audioURL, language, std::nullopt, [](double) {}, std::move(stop));
}

TranscriptionResult FallbackTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                    const std::optional<std::string>& language,
                                                    const Progress& progress, std::stop_token stop) {
    return transcribe(audioURL, language, std::nullopt, progress, std::move(stop));
}

TranscriptionResult FallbackTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                    const std::optional<std::string>& language,
                                                    const std::optional<TranscriptionContext>& context,
                                                    const Progress& progress, std::stop_token stop) {
    if (primaryDisabled_) return fallback_->transcribe(audioURL, language, context, progress, stop);
    try {
        return primary_->transcribe(audioURL, language, context, progress, stop);
    } catch (const std::exception& error) {
        if (isCancellation(error, stop)) throw platform::concurrency::CancelledError();
        primaryDisabled_ = true;
        Log::warn("Transcriber", "Primary transcription engine failed — falling back to Whisper",
                  {{"error", LogRedaction::scrubbedError(error)}});
    }
    return fallback_->transcribe(audioURL, language, context, progress, stop);
}

}  // namespace quillary::qwen
