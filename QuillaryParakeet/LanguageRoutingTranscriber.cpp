#include "QuillaryParakeet/LanguageRoutingTranscriber.hpp"

#include <cmath>
#include <mutex>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryParakeet/ParakeetLanguages.hpp"

namespace quillary::parakeet {
namespace {

constexpr const char* kComponent = "Transcriber";

const char* truth(bool value) { return value ? "true" : "false"; }

}  // namespace

LanguageRoutingTranscriber::LanguageRoutingTranscriber(std::shared_ptr<Transcriber> parakeet,
                                                       std::shared_ptr<Transcriber> whisper, double minConfidence,
                                                       ConfidenceProvider confidenceProvider,
                                                       TranscriptLanguageCheck::LanguageHypotheses hypotheses)
    : parakeet_(std::move(parakeet)),
      whisper_(std::move(whisper)),
      minConfidence_(minConfidence),
      confidenceProvider_(std::move(confidenceProvider)),
      hypotheses_(std::move(hypotheses)) {}

bool LanguageRoutingTranscriber::isWarm() {
    const bool parakeetWarm = parakeet_->isWarm();
    const bool whisperWarm = whisper_->isWarm();
    return parakeetWarm && whisperWarm;
}

TranscriptionResult LanguageRoutingTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                           const std::optional<std::string>& language,
                                                           std::stop_token stop) {
    return transcribe(audioURL, language, std::nullopt, Progress{}, std::move(stop));
}

TranscriptionResult LanguageRoutingTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                           const std::optional<std::string>& language,
                                                           const Progress& progress, std::stop_token stop) {
    return transcribe(audioURL, language, std::nullopt, progress, std::move(stop));
}

TranscriptionResult LanguageRoutingTranscriber::transcribe(const std::filesystem::path& audioURL,
                                                           const std::optional<std::string>& language,
                                                           const std::optional<TranscriptionContext>& context,
                                                           const Progress& progress, std::stop_token stop) {
    const Progress rising = monotonic(progress);
    if (route(language) == RouteDecision::parakeetThenVerify) {
        return parakeetThenVerify(audioURL, language, context, rising, std::move(stop));
    }
    Log::info(kComponent, "Language " + *language + " ∉ Parakeet-25 → Whisper", {{"lang", *language}});
    return whisper_->transcribe(audioURL, language, context, rising, std::move(stop));
}

TranscriptionResult LanguageRoutingTranscriber::parakeetThenVerify(const std::filesystem::path& audioURL,
                                                                   const std::optional<std::string>& language,
                                                                   const std::optional<TranscriptionContext>& context,
                                                                   const Progress& progress, std::stop_token stop) {
    TranscriptionResult result;
    try {
        result = parakeet_->transcribe(audioURL, language, context, progress, stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (...) {
        // An engine that fails because it was asked to stop is a cancellation too.
        platform::concurrency::throwIfStopped(stop);
        Log::warn(kComponent, "Parakeet failed → Whisper",
                  {{"error", LogRedaction::errorLogText(std::current_exception())}});
        return whisper_->transcribe(audioURL, language, context, progress, std::move(stop));
    }
    if (!language || language->empty()) return result;

    const bool confOK = confident();
    const bool langOK = TranscriptLanguageCheck::looksLike(*language, result.text, hypotheses_);
    if (confOK && langOK) return result;
    Log::info(kComponent, "Parakeet output failed verification → re-run Whisper (auto-detect)",
              {{"expected", *language}, {"langOK", truth(langOK)}, {"confOK", truth(confOK)}});
    platform::concurrency::throwIfStopped(stop);
    return whisper_->transcribe(audioURL, std::nullopt, context, progress, std::move(stop));
}

bool LanguageRoutingTranscriber::confident() const {
    if (!confidenceProvider_) return true;
    const std::optional<double> confidence = confidenceProvider_();
    return !confidence || *confidence >= minConfidence_;
}

RouteDecision LanguageRoutingTranscriber::route(const std::optional<std::string>& expected) {
    if (!expected || expected->empty()) return RouteDecision::parakeetThenVerify;
    return ParakeetLanguages::supports(expected) ? RouteDecision::parakeetThenVerify : RouteDecision::whisperDirect;
}

Transcriber::Progress LanguageRoutingTranscriber::monotonic(const Progress& progress) {
    if (!progress) return {};
    struct Box {
        std::mutex lock;
        double highest = 0;
    };
    auto box = std::make_shared<Box>();
    return [box, progress](double value) {
        // Passed on under the lock, so two engines' threads cannot deliver out of order.
        std::lock_guard guard(box->lock);
        if (!std::isnan(value)) box->highest = std::max(box->highest, value);
        progress(box->highest);
    };
}

}  // namespace quillary::parakeet
