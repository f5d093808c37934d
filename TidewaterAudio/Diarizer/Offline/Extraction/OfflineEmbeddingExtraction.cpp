#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Errors/ErrorText.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"
#include "TidewaterAudio/Diarizer/Offline/Extraction/WeightInterpolation.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;

constexpr float activeWeight = 0.001f;

struct OfflineChunkBatchInfo {
    std::int64_t chunkIndex;
    double chunkOffsetSeconds;
    double frameDuration;
    std::vector<std::vector<float>> speakerWeights;
};

struct OfflineEmbeddingPending {
    std::int64_t chunkIndex;
    std::int64_t speakerIndex;
    std::int64_t startFrame;
    std::int64_t endFrame;
    std::vector<float> frameWeights;
    double startTime;
    double endTime;
    std::vector<float> embedding256;
};

struct CachedSpeakerEmbedding {
    std::vector<float> mask;
    std::vector<float> embedding;
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

float sum(const std::vector<float>& values) {
    float total = 0;
    for (const float value : values) total += value;
    return total;
}

void emitProfileLog(const std::string& line) {
    static const AppLogger profilingLogger("OfflineEmbedding");
    const std::string text = "[Profiling] " + line + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size()) {
        profilingLogger.warning(std::string("Failed to write profiling log: ") + std::strerror(errno));
    }
}

// One extraction: its window buffer, batches, pending list, speaker cache,
// counters and durations.
class Extraction {
public:
    Extraction(const OfflineEmbeddingExtractor& extractor, const AudioSampleSource& source, std::stop_token stop)
        : extractor_(extractor), config_(extractor.config()), source_(source), stop_(std::move(stop)) {}

    std::vector<TimedEmbedding> run(SegmentationChunkStream& stream);

private:
    void warmup();
    void receive(const SegmentationChunk& chunk);
    void processBatch();
    void processChunk(const OfflineChunkBatchInfo& info, const MLMultiArray& fbankFeatures);
    void processSlot(const OfflineChunkBatchInfo& info, const MLMultiArray& fbankFeatures, std::int64_t slot,
                     const std::vector<float>& full, const std::vector<bool>& overlap, float minimumActive);
    std::optional<std::vector<float>> cachedEmbedding(std::int64_t slot, const std::vector<float>& mask) const;
    void flush();
    void writeDiagnostics();

    const OfflineEmbeddingExtractor& extractor_;
    const OfflineDiarizerConfig& config_;
    const AudioSampleSource& source_;
    std::stop_token stop_;

    std::int64_t embeddingBatchSize_ = 1;
    std::int64_t fbankBatchSize_ = 1;
    std::int64_t windowSamples_ = 0;
    std::int64_t totalSamples_ = 0;
    std::vector<float> window_;
    std::vector<MLMultiArray> fbankBatch_;
    std::vector<OfflineChunkBatchInfo> batchInfo_;
    std::vector<OfflineEmbeddingPending> pending_;
    std::vector<TimedEmbedding> results_;
    std::map<std::int64_t, CachedSpeakerEmbedding> cache_;
    bool maskSimilarity_ = false;
    float skipThreshold_ = 0;

    double fbankMs_ = 0, maskMs_ = 0, resampleMs_ = 0, embeddingMs_ = 0, pldaMs_ = 0;
    std::int64_t windows_ = 0, maskEvaluations_ = 0, accepted_ = 0, fallbacks_ = 0, emptyMasks_ = 0, skipped_ = 0;
    std::int64_t fbankBatches_ = 0, pldaBatches_ = 0;
    double activeWeightTotal_ = 0;
};

std::vector<TimedEmbedding> Extraction::run(SegmentationChunkStream& stream) {
    results_.reserve(static_cast<std::size_t>(8 * std::max<std::int64_t>(1, config_.embedding.batchSize)));
    embeddingBatchSize_ = std::max<std::int64_t>(1, std::min(extractor_.modelBatchLimit(), config_.embedding.batchSize));
    fbankBatchSize_ = std::min<std::int64_t>(extractor_.modelBatchLimit(), 32);
    windowSamples_ = extractor_.windowSamples();
    window_.assign(static_cast<std::size_t>(std::max<std::int64_t>(windowSamples_, 0)), 0.0f);
    totalSamples_ = source_.sampleCount();
    maskSimilarity_ = config_.embedding.skipStrategy.kind == OfflineDiarizerConfig::EmbeddingSkipStrategy::Kind::maskSimilarity;
    skipThreshold_ = config_.embedding.skipStrategy.threshold;
    warmup();
    while (const auto chunk = stream.next(stop_)) {
        platform::concurrency::throwIfStopped(stop_);
        receive(*chunk);
    }
    if (!fbankBatch_.empty()) processBatch();
    if (!pending_.empty()) flush();
    writeDiagnostics();
    return std::move(results_);
}

void Extraction::warmup() {
    try {
        const std::int64_t count = std::max<std::int64_t>(1, extractor_.audioSampleCount());
        std::vector<float> zeros(static_cast<std::size_t>(count), 0.0f);
        const MLMultiArray features = extractor_.runFbankModel(extractor_.prepareFbankInput(zeros.data(), count));
        const std::vector<float> weights(static_cast<std::size_t>(extractor_.weightFrameCount()), 0.0f);
        (void)extractor_.runEmbeddingModel(features, extractor_.prepareWeightsInput(weights));
    } catch (...) {
        extractor_.logger().debug("Embedding warmup skipped due to error: " +
                                  platform::errorText(std::current_exception()));
    }
}

void Extraction::receive(const SegmentationChunk& chunk) {
    if (chunk.speakerWeights.empty()) return;
    const auto frames = static_cast<double>(chunk.speakerWeights.size());
    const double window = config_.segmentation.windowDurationSeconds;
    const double frameDuration = chunk.frameDuration > 0 ? chunk.frameDuration : window / frames;
    const double start = std::isfinite(chunk.chunkOffsetSeconds) ? chunk.chunkOffsetSeconds
                                                                 : window * static_cast<double>(chunk.chunkIndex);
    const auto rate = static_cast<double>(config_.segmentation.sampleRate);
    const std::int64_t startSample =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(start * rate)), 0, totalSamples_);
    const std::int64_t endSample = std::min(totalSamples_, startSample + windowSamples_);
    if (endSample <= startSample) return;
    std::fill(window_.begin(), window_.end(), 0.0f);
    source_.copySamples(window_.data(), startSample, windowSamples_);
    fbankBatch_.push_back(extractor_.prepareFbankInput(window_.data(), endSample - startSample));
    ++windows_;
    batchInfo_.push_back({chunk.chunkIndex, start, frameDuration, chunk.speakerWeights});
    if (static_cast<std::int64_t>(fbankBatch_.size()) >= fbankBatchSize_) processBatch();
}

void Extraction::processBatch() {
    const auto started = Clock::now();
    const std::vector<MLMultiArray> features = extractor_.runFbankBatch(fbankBatch_);
    fbankMs_ += millisecondsSince(started);
    ++fbankBatches_;
    for (std::size_t i = 0; i < batchInfo_.size(); ++i) processChunk(batchInfo_[i], features[i]);
    if (maskSimilarity_) cache_.clear();
    fbankBatch_.clear();
    batchInfo_.clear();
}

void Extraction::processChunk(const OfflineChunkBatchInfo& info, const MLMultiArray& fbankFeatures) {
    const auto F = static_cast<std::int64_t>(info.speakerWeights.size());
    const std::int64_t S = F == 0 ? 0 : static_cast<std::int64_t>(info.speakerWeights.front().size());
    if (F == 0 || S == 0) return;
    const float minimumActive =
        info.frameDuration > 0
            ? float(std::max(1.0, std::ceil(config_.embedding.minSegmentDurationSeconds / info.frameDuration)))
            : 1.0f;
    std::vector<bool> overlap(static_cast<std::size_t>(F), false);
    if (config_.embedding.excludeOverlap) {
        for (std::int64_t f = 0; f < F; ++f) {
            int active = 0;
            for (const float weight : info.speakerWeights[f]) active += weight > activeWeight ? 1 : 0;
            overlap[f] = active >= 2;
        }
    }
    // Each slot's weights contiguous, through the pooled scratch matrices.
    ANEMemoryOptimizer& pool = extractor_.memoryOptimizer();
    MLMultiArray rowMajor = pool.getPooledBuffer(fmt::format("offline_embedding_row_major_{}_{}", F, S), {F, S},
                                                 MLMultiArrayDataType::float32);
    MLMultiArray transposed = pool.getPooledBuffer(fmt::format("offline_embedding_transposed_{}_{}", S, F), {S, F},
                                                   MLMultiArrayDataType::float32);
    auto* rows = static_cast<float*>(rowMajor.dataPointer());
    auto* columns = static_cast<float*>(transposed.dataPointer());
    std::fill(rows, rows + F * S, 0.0f);
    for (std::int64_t f = 0; f < F; ++f) {
        const auto& row = info.speakerWeights[f];
        std::copy(row.begin(), row.begin() + std::min<std::int64_t>(S, static_cast<std::int64_t>(row.size())), rows + f * S);
    }
    for (std::int64_t s = 0; s < S; ++s) {
        for (std::int64_t f = 0; f < F; ++f) columns[s * F + f] = rows[f * S + s];
    }
    for (std::int64_t s = 0; s < S; ++s) {
        processSlot(info, fbankFeatures, s, std::vector<float>(columns + s * F, columns + (s + 1) * F), overlap,
                    minimumActive);
    }
}

void Extraction::processSlot(const OfflineChunkBatchInfo& info, const MLMultiArray& fbankFeatures, std::int64_t slot,
                             const std::vector<float>& full, const std::vector<bool>& overlap, float minimumActive) {
    ++maskEvaluations_;
    const auto maskStarted = Clock::now();
    const auto F = static_cast<std::int64_t>(full.size());
    const auto reject = [this] { ++emptyMasks_; };
    const float fullSum = sum(full);
    if (fullSum <= 0) {
        maskMs_ += millisecondsSince(maskStarted);
        return reject();
    }
    std::vector<float> clean = full;
    for (std::int64_t f = 0; f < F; ++f) {
        if (overlap[f]) clean[f] = 0;
    }
    const float cleanSum = sum(clean);
    if (cleanSum < 0.2f * float(F)) {
        maskMs_ += millisecondsSince(maskStarted);
        return reject();
    }
    const bool fallBack = cleanSum < minimumActive;
    const std::vector<float>& mask = fallBack ? full : clean;
    const float active = fallBack ? fullSum : cleanSum;
    fallbacks_ += fallBack ? 1 : 0;
    maskMs_ += millisecondsSince(maskStarted);
    if (active <= 0) return reject();

    const auto resampleStarted = Clock::now();
    const std::int64_t target = extractor_.weightFrameCount();
    std::vector<float> resampled;
    if (target >= 1) {
        resampled = F == target ? mask : WeightInterpolation::InterpolationCoefficients(F, target).interpolate(mask);
    }
    resampleMs_ += millisecondsSince(resampleStarted);
    if (resampled.empty() || sum(resampled) <= 0) return reject();

    std::vector<float> embedding;
    if (auto reused = cachedEmbedding(slot, mask)) {
        embedding = std::move(*reused);
        ++skipped_;
    } else {
        const auto embeddingStarted = Clock::now();
        embedding = extractor_.runEmbeddingModel(fbankFeatures, extractor_.prepareWeightsInput(resampled));
        embeddingMs_ += millisecondsSince(embeddingStarted);
        if (maskSimilarity_) cache_[slot] = {mask, embedding};
    }
    std::int64_t first = -1, last = -1;
    for (std::int64_t f = 0; f < F; ++f) {
        if (mask[f] > activeWeight) {
            if (first < 0) first = f;
            last = f;
        }
    }
    const std::int64_t startFrame = first < 0 ? 0 : first;
    const std::int64_t endFrame = last < 0 ? startFrame : last;
    pending_.push_back({info.chunkIndex, slot, startFrame, endFrame, mask,
                        info.chunkOffsetSeconds + info.frameDuration * double(startFrame),
                        info.chunkOffsetSeconds + info.frameDuration * double(endFrame + 1), std::move(embedding)});
    ++accepted_;
    activeWeightTotal_ += active;
    if (static_cast<std::int64_t>(pending_.size()) >= embeddingBatchSize_) flush();
}

std::optional<std::vector<float>> Extraction::cachedEmbedding(std::int64_t slot, const std::vector<float>& mask) const {
    if (!maskSimilarity_) return std::nullopt;
    const auto found = cache_.find(slot);
    if (found == cache_.end()) return std::nullopt;
    const std::vector<float>& cached = found->second.mask;
    bool reuse = skipThreshold_ <= 0;
    if (cached.size() == mask.size()) {
        float dot = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            dot += mask[i] * cached[i];
            a += mask[i] * mask[i];
            b += cached[i] * cached[i];
        }
        const float norms = std::sqrt(a) * std::sqrt(b);
        if (norms > 0) reuse = dot / norms >= skipThreshold_;
    }
    if (!reuse) return std::nullopt;
    return found->second.embedding;
}

void Extraction::flush() {
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(pending_.size());
    for (const auto& entry : pending_) embeddings.push_back(entry.embedding256);
    const auto started = Clock::now();
    std::vector<std::vector<double>> rho = extractor_.pldaTransform().transform(embeddings, stop_);
    pldaMs_ += millisecondsSince(started);
    ++pldaBatches_;
    if (rho.size() != pending_.size()) {
        throw OfflineDiarizationError::processingFailed("PldaRho batch size mismatch (expected " +
                                                        std::to_string(pending_.size()) + ", got " +
                                                        std::to_string(rho.size()) + ")");
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        OfflineEmbeddingPending& entry = pending_[i];
        results_.push_back({entry.chunkIndex, entry.speakerIndex, entry.startFrame, entry.endFrame,
                            std::move(entry.frameWeights), entry.startTime, entry.endTime,
                            std::move(entry.embedding256), std::move(rho[i])});
    }
    pending_.clear();
}

void Extraction::writeDiagnostics() {
    const AppLogger& logger = extractor_.logger();
    if (accepted_ > 0) {
        logger.debug(fmt::format("Embedding masks generated: {} (meanActiveFrames={:.2f}, fallbackMasks={}, emptyMasks={})",
                                 results_.size(), activeWeightTotal_ / double(accepted_), fallbacks_, emptyMasks_));
    } else {
        logger.debug("Embedding extractor produced no valid speaker masks");
    }
    if (windows_ == 0 && maskEvaluations_ == 0 && results_.empty()) return;
    const auto per = [](double total, std::int64_t count) { return count > 0 ? total / double(count) : 0.0; };
    std::string line = fmt::format(
        "Embedding timings: fbankTotal={:.2f}ms (perWindow={:.3f}ms), maskPrepTotal={:.2f}ms (perEval={:.3f}ms), "
        "resampleTotal={:.2f}ms (perValid={:.3f}ms), embeddingTotal={:.2f}ms (perValid={:.3f}ms), pldaTotal={:.2f}ms "
        "(perValid={:.3f}ms), batches(fbank={}, plda={})",
        fbankMs_, per(fbankMs_, windows_), maskMs_, per(maskMs_, maskEvaluations_), resampleMs_,
        per(resampleMs_, accepted_), embeddingMs_, per(embeddingMs_, accepted_), pldaMs_, per(pldaMs_, accepted_),
        fbankBatches_, pldaBatches_);
    if (skipped_ > 0) line += ", skipped=" + std::to_string(skipped_) + "/" + std::to_string(accepted_);
    logger.debug(line);
    emitProfileLog(line);
}

}  // namespace

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audioSource,
                                                                         SegmentationChunkStream& segmentationStream,
                                                                         std::stop_token stop) const {
    return Extraction(*this, audioSource, std::move(stop)).run(segmentationStream);
}

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const std::vector<float>& audio,
                                                                         const SegmentationOutput& segmentation,
                                                                         std::stop_token stop) const {
    const ArrayAudioSampleSource source(audio);
    std::vector<SegmentationChunk> chunks;
    for (std::int64_t i = 0; i < segmentation.numChunks; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (index >= segmentation.speakerWeights.size() || segmentation.speakerWeights[index].empty()) continue;
        const double start = index < segmentation.chunkOffsets.size()
                                 ? segmentation.chunkOffsets[index]
                                 : config().segmentation.windowDurationSeconds * double(i);
        chunks.push_back({i, start, segmentation.frameDuration,
                          index < segmentation.logProbs.size() ? segmentation.logProbs[index]
                                                               : std::vector<std::vector<float>>{},
                          segmentation.speakerWeights[index]});
    }
    return extractEmbeddings(source, *SegmentationChunkStream::of(std::move(chunks)), std::move(stop));
}

}  // namespace tidewater
