#include <chrono>
#include <cmath>

#include "Platform/AVAudio/AVAudioFile.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TidewaterAudio/Shared/ASRConstants.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"
#include "TidewaterAudio/Shared/AudioSourceFactory.hpp"

namespace tidewater {

namespace {

// Opens a progress session around a long transcription and closes it with
// its outcome.
template <typename Work>
ASRResult withProgressSession(ProgressEmitter& emitter, bool longAudio, Work work) {
    if (longAudio) emitter.ensureSession();
    try {
        ASRResult result = work();
        if (longAudio) emitter.finishSession();
        return result;
    } catch (...) {
        if (longAudio) emitter.failSession(std::current_exception());
        throw;
    }
}

}  // namespace

ASRResult AsrManager::transcribe(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                 std::optional<Language> language, std::stop_token stop) {
    const bool longAudio = static_cast<std::int64_t>(samples.size()) > ASRConstants::maxModelSamples;
    return withProgressSession(progressEmitter_, longAudio,
                               [&] { return transcribeWithState(samples, decoderState, language, stop); });
}

ASRResult AsrManager::transcribeWithState(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                          std::optional<Language> language, std::stop_token stop) {
    if (!isAvailable()) throw ASRError::notInitialized();
    const auto n = static_cast<std::int64_t>(samples.size());
    if (n < ASRConstants::minimumRequiredSamples(config_.sampleRate())) throw ASRError::invalidAudioData();
    const auto start = std::chrono::steady_clock::now();
    if (n > ASRConstants::maxModelSamples) {
        return transcribeInChunks(std::make_shared<ArrayAudioSampleSource>(samples), n, language, stop);
    }
    auto [window, originalLength] = frameAlignedAudio(samples, true);
    window.resize(static_cast<std::size_t>(ASRConstants::maxModelSamples), 0.0f);
    InferenceRequest request;
    request.originalLength = originalLength;
    request.isLastChunk = true;
    request.language = language;
    request.stop = stop;
    const auto [hypothesis, encoderLength] = executeMLInferenceWithTimings(window, decoderState, request);
    ASRResult result;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.text = convertTokensToText(hypothesis.ySequence);
    result.tokenTimings = createTokenTimings(hypothesis.ySequence, hypothesis.timestamps, hypothesis.tokenConfidences,
                                             hypothesis.tokenDurations);
    const bool empty = result.text.find_first_not_of(" \t\n\r") == std::string::npos;
    result.confidence =
        calculateConfidence(static_cast<std::int64_t>(hypothesis.ySequence.size()), empty, hypothesis.tokenConfidences);
    result.duration = static_cast<double>(n) / static_cast<double>(config_.sampleRate());
    return result;
}

ASRResult AsrManager::transcribeInChunks(std::shared_ptr<const AudioSampleSource> source, std::int64_t totalSamples,
                                         std::optional<Language> language, std::stop_token stop) {
    const ChunkProcessor processor(std::move(source), totalSamples, 2.0, 1280, 0);
    return processor.process(
        *this, std::chrono::steady_clock::now(), [this](double fraction) { progressEmitter_.report(fraction); },
        language, stop);
}

ASRResult AsrManager::transcribe(const std::filesystem::path& url, TdtDecoderState& decoderState,
                                 std::optional<Language> language, std::stop_token stop) {
    if (config_.streamingEnabled()) {
        platform::avaudio::AVAudioFile file(url);
        const double rate = file.processingFormat().sampleRate();
        const auto estimate = static_cast<std::int64_t>(
            std::ceil(static_cast<double>(config_.sampleRate()) / rate * static_cast<double>(file.length())));
        if (estimate > config_.streamingThreshold()) return transcribeDiskBacked(url, decoderState, language, stop);
    }
    return transcribe(audioConverter_.resampleAudioFile(url), decoderState, language, stop);
}

ASRResult AsrManager::transcribeDiskBacked(const std::filesystem::path& url, TdtDecoderState&,
                                           std::optional<Language> language, std::stop_token stop) {
    if (!isAvailable()) throw ASRError::notInitialized();
    auto [diskSource, seconds] = AudioSourceFactory().makeDiskBackedSource(url, static_cast<int>(config_.sampleRate()));
    auto source = std::make_shared<DiskBackedAudioSampleSource>(std::move(diskSource));
    const std::int64_t n = source->sampleCount();
    if (n < ASRConstants::minimumRequiredSamples(config_.sampleRate())) {
        source->cleanup();
        throw ASRError::invalidAudioData();
    }
    const bool longAudio = n > ASRConstants::maxModelSamples;
    try {
        auto result = withProgressSession(progressEmitter_, longAudio,
                                          [&] { return transcribeInChunks(source, n, language, stop); });
        source->cleanup();
        return result;
    } catch (...) {
        source->cleanup();
        throw;
    }
}

}  // namespace tidewater
