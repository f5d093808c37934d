#include <algorithm>

#include <fmt/format.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/Audio/EnergyVAD.hpp"
#include "Susurrant/Core/Audio/VADAudioChunker.hpp"
#include "Susurrant/Core/Susurrant.hpp"

namespace susurrant {

using hollowfen::Logging;

namespace {

bool everyOutcomeFailed(const std::vector<Outcome<TranscriptionResultList>>& outcomes) {
    return !outcomes.empty() &&
           std::none_of(outcomes.begin(), outcomes.end(), [](const auto& outcome) { return outcome.isSuccess(); });
}

}  // namespace

TranscriptionResultList Susurrant::transcribe(const std::string& audioPath,
                                              const std::optional<DecodingOptions>& decodeOptions,
                                              const TranscriptionCallback& callback, std::stop_token stop) {
    if (transcriptionStateCallback) transcriptionStateCallback(TranscriptionState::convertingAudio);
    const double start = clockSeconds();
    std::vector<float> samples;
    std::exception_ptr loadError;
    try {
        samples = AudioProcessor::loadAudioAsFloatArray(audioPath, audioInputConfig_.channelMode, 0.0, std::nullopt);
    } catch (...) {
        loadError = std::current_exception();
    }
    const double elapsed = clockSeconds() - start;
    {
        std::lock_guard guard(stateLock_);
        currentTimings_.audioLoading = elapsed;
    }
    Logging::debug("Audio loading and convert time:", elapsed);
    Logging::logCurrentMemoryUsage("Audio Loading and Convert");
    if (loadError) std::rethrow_exception(loadError);

    if (transcriptionStateCallback) transcriptionStateCallback(TranscriptionState::transcribing);
    TranscriptionResultList results;
    try {
        results = transcribe(samples, decodeOptions, callback, {}, stop);
    } catch (...) {
        if (transcriptionStateCallback) transcriptionStateCallback(TranscriptionState::finished);
        throw;
    }
    if (transcriptionStateCallback) transcriptionStateCallback(TranscriptionState::finished);
    return results;
}

TranscriptionResultList Susurrant::transcribe(const std::vector<float>& audioArray,
                                              const std::optional<DecodingOptions>& decodeOptions,
                                              const TranscriptionCallback& callback,
                                              const SegmentDiscoveryCallback& segmentCallback, std::stop_token stop) {
    const bool chunked = windowSamples() < static_cast<std::int64_t>(audioArray.size()) && decodeOptions &&
                         decodeOptions->chunkingStrategy == ChunkingStrategy::vad;
    TranscriptionResultList results =
        chunked ? transcribeChunks(audioArray, *decodeOptions, callback, stop)
                : runTranscribeTask(audioArray, decodeOptions, callback,
                                    segmentCallback ? segmentCallback : segmentDiscoveryCallback, stop);
    if (decodeOptions && decodeOptions->verbose) {
        Logging::info("Total Transcription Results:", results.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            Logging::debug(fmt::format("[Result {}]", i));
            results[i]->logSegments();
        }
    }
    return results;
}

TranscriptionResultList Susurrant::transcribeChunks(const std::vector<float>& audioArray,
                                                    const DecodingOptions& options,
                                                    const TranscriptionCallback& callback, std::stop_token stop) {
    std::shared_ptr<VoiceActivityDetector> vad = voiceActivityDetector_;
    if (!vad) vad = std::make_shared<EnergyVAD>(sampleRate, 1600, 0, 0.02f);
    VADAudioChunker chunker(16000, vad);
    const std::vector<AudioChunk> chunks = chunker.chunkAll(audioArray, windowSamples(), options);
    Logging::debug("Found", chunks.size(), "VAD chunks");
    {
        std::lock_guard guard(stateLock_);
        const auto count = static_cast<std::int64_t>(chunks.size());
        if (progress_->totalUnitCount() < count) progress_->setTotalUnitCount(count);
    }
    DecodingOptions chunkOptions = options;
    chunkOptions.clipTimestamps.clear();
    std::vector<std::vector<float>> arrays;
    std::vector<std::int64_t> offsets;
    for (const AudioChunk& chunk : chunks) {
        arrays.push_back(chunk.audioSamples);
        offsets.push_back(chunk.seekOffsetIndex);
    }
    const std::vector<Outcome<TranscriptionResultList>> outcomes =
        transcribeWithOptions(arrays, std::vector<std::optional<DecodingOptions>>(chunks.size(), chunkOptions), offsets,
                              callback, stop);
    // A recording none of whose chunks could be transcribed is a failure,
    // not an empty transcript.
    if (everyOutcomeFailed(outcomes)) std::rethrow_exception(outcomes.front().error());
    return AudioChunking::updateSeekOffsetsForResults(outcomes, chunks);
}

std::unique_ptr<TranscribeTask> Susurrant::setupTranscribeTask(
    const TranscriptionTimings& currentTimings, std::shared_ptr<Progress> progress,
    std::shared_ptr<AudioProcessing> audioProcessor, std::shared_ptr<AudioEncoding> audioEncoder,
    std::shared_ptr<FeatureExtracting> featureExtractor, std::shared_ptr<SegmentSeeking> segmentSeeker,
    std::shared_ptr<TextDecoding> textDecoder, std::shared_ptr<const WhisperTokenizer> tokenizer) {
    return std::make_unique<TranscribeTask>(currentTimings, std::move(progress), std::move(audioProcessor),
                                            std::move(audioEncoder), std::move(featureExtractor),
                                            std::move(segmentSeeker), std::move(textDecoder), std::move(tokenizer));
}

TranscriptionResultList Susurrant::runTranscribeTask(const std::vector<float>& audioArray,
                                                     const std::optional<DecodingOptions>& decodeOptions,
                                                     const TranscriptionCallback& callback,
                                                     const SegmentDiscoveryCallback& segmentCallback,
                                                     std::stop_token stop) {
    std::lock_guard models(modelLock_);
    loadModelsIfNeeded();
    if (!tokenizer_) throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    try {
        platform::concurrency::throwIfStopped(stop);
        const std::shared_ptr<Progress> run = beginRun();
        std::unique_ptr<TranscribeTask> task =
            setupTranscribeTask(currentTimings(), std::make_shared<Progress>(), audioProcessor_, audioEncoder_,
                                featureExtractor_, segmentSeeker_, textDecoder_, tokenizer_);
        task->segmentDiscoveryCallback = segmentCallback;
        std::shared_ptr<TranscriptionResult> result = task->run(audioArray, decodeOptions, callback, stop);
        if (decodeOptions && decodeOptions->verbose) result->logTimings();
        finishRun(run);
        return {result};
    } catch (const platform::concurrency::CancelledError&) {
        replaceProgress();
        throw;
    }
}

}  // namespace susurrant
