#include "TidewaterAudio/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Errors/ErrorText.hpp"
#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLFeatureValue;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;

constexpr std::array<float, 9> bucketThresholds = {0.5f, 0.7f, 0.8f, 0.9f, 0.95f, 0.98f, 0.99f, 0.995f, 0.999f};
constexpr std::size_t powersetSize = 8;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string arrayText(const std::vector<std::int64_t>& values) {
    return fmt::format("[{}]", fmt::join(values, ", "));
}

std::string namesText(const std::vector<std::string>& names) {
    std::vector<std::string> quoted;
    for (const std::string& name : names) quoted.push_back("\"" + name + "\"");
    return fmt::format("[{}]", fmt::join(quoted, ", "));
}

std::optional<MLMultiArray> pickOutput(const platform::coreml::MLFeatureProvider& output) {
    for (const char* name : {"segments", "log_probs"}) {
        if (const auto value = output.featureValue(name)) {
            if (const auto array = value->multiArrayValue()) return array;
        }
    }
    for (const std::string& name : output.featureNames()) {
        if (const auto array = output.featureValue(name)->multiArrayValue()) return array;
    }
    return std::nullopt;
}

}  // namespace

// The state of one process call: the sliding window, the result lists and
// the statistics of the diagnostic lines.
class OfflineSegmentationProcessor::Run {
public:
    Run(const OfflineSegmentationProcessor& owner, const AudioSampleSource& source, const platform::coreml::MLModel& model,
        const OfflineDiarizerConfig& config, const ChunkHandler& handler, std::stop_token stop)
        : owner_(owner), source_(source), model_(model), config_(config), handler_(handler), stop_(std::move(stop)) {}

    SegmentationOutput run();

private:
    void warmup();
    MLMultiArray fillBatch(const std::vector<std::int64_t>& starts);
    void populateWindow(std::int64_t start);
    MLMultiArray predict(const MLMultiArray& input);
    void decodeBatch(const MLMultiArray& output, const std::vector<std::int64_t>& starts);
    void decodeFrame(const float* scores, std::int64_t classes, std::vector<float>& logRow, std::vector<float>& weights);
    void deliver(std::int64_t chunkIndex);
    void writeDiagnostics();

    const OfflineSegmentationProcessor& owner_;
    const AudioSampleSource& source_;
    const platform::coreml::MLModel& model_;
    const OfflineDiarizerConfig& config_;
    const ChunkHandler& handler_;
    std::stop_token stop_;

    std::int64_t total_ = 0;
    std::int64_t chunkSize_ = 0;
    std::int64_t step_ = 1;
    float onset_ = 0.5f;
    std::vector<float> window_;
    bool windowFilled_ = false;
    std::int64_t previousStart_ = 0;
    bool handlerStopped_ = false;
    SegmentationOutput result_;

    std::array<std::int64_t, powersetSize> classFrames_{};
    std::array<double, powersetSize> classProbabilitySums_{};
    std::array<std::int64_t, bucketThresholds.size()> buckets_{};
    std::int64_t speechFrames_ = 0;
    double winningSum_ = 0;
    double winningMin_ = std::numeric_limits<double>::infinity();
    double winningMax_ = -std::numeric_limits<double>::infinity();
    double emptyOnSpeechSum_ = 0;
    std::int64_t maskSpeechFrames_ = 0;
    double prepareMilliseconds_ = 0;
    double predictionMilliseconds_ = 0;
    std::int64_t windowsSent_ = 0;
};

OfflineSegmentationProcessor::OfflineSegmentationProcessor()
    : memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

const std::vector<std::vector<std::int64_t>>& OfflineSegmentationProcessor::powerset() {
    static const std::vector<std::vector<std::int64_t>> table = {{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
    return table;
}

SegmentationOutput OfflineSegmentationProcessor::process(const AudioSampleSource& audioSource,
                                                         const platform::coreml::MLModel& segmentationModel,
                                                         const OfflineDiarizerConfig& config,
                                                         const ChunkHandler& chunkHandler, std::stop_token stop) const {
    return Run(*this, audioSource, segmentationModel, config, chunkHandler, std::move(stop)).run();
}

void OfflineSegmentationProcessor::emitProfileLog(const std::string& line) {
    static const AppLogger profilingLogger("OfflineSegmentation");
    const std::string text = "[Profiling] " + line + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size()) {
        profilingLogger.warning(std::string("Failed to write profiling log: ") + std::strerror(errno));
    }
}

SegmentationOutput OfflineSegmentationProcessor::Run::run() {
    total_ = source_.sampleCount();
    if (total_ <= 0) throw OfflineDiarizationError::noSpeechDetected();
    chunkSize_ = config_.samplesPerWindow();
    step_ = config_.samplesPerStep();
    onset_ = config_.segmentation.speechOnsetThreshold;
    if (chunkSize_ < 1) {
        throw OfflineDiarizationError::invalidConfiguration("segmentation window of " + std::to_string(chunkSize_) +
                                                            " samples; choose a window and rate whose product is a "
                                                            "positive whole number of samples");
    }
    owner_.logger_.debug("Offline segmentation: chunkSize=" + std::to_string(chunkSize_) +
                         ", stepSize=" + std::to_string(step_) + ", totalSamples=" + std::to_string(total_));
    warmup();
    platform::concurrency::throwIfStopped(stop_);
    window_.assign(static_cast<std::size_t>(chunkSize_), 0.0f);
    result_.numSpeakers = speakerSlots;

    // A positive total always gives a first window, so the batches are never empty.
    for (std::int64_t next = 0; next < total_;) {
        std::vector<std::int64_t> starts;
        for (; next < total_ && static_cast<std::int64_t>(starts.size()) < maxBatch; next += step_) starts.push_back(next);
        const MLMultiArray input = fillBatch(starts);
        decodeBatch(predict(input), starts);
        platform::concurrency::throwIfStopped(stop_);
    }
    result_.numChunks = static_cast<std::int64_t>(result_.logProbs.size());
    writeDiagnostics();
    return std::move(result_);
}

void OfflineSegmentationProcessor::Run::warmup() {
    try {
        MLMultiArray buffer = owner_.memoryOptimizer_->getPooledBuffer(
            "offline_segmentation_warmup_" + std::to_string(chunkSize_), {1, 1, chunkSize_},
            MLMultiArrayDataType::float32);
        std::memset(buffer.dataPointer(), 0, static_cast<std::size_t>(chunkSize_) * sizeof(float));
        prefetchToNeuralEngine(buffer);
        (void)model_.prediction(ZeroCopyDiarizerFeatureProvider({{"audio", MLFeatureValue(buffer)}}));
    } catch (...) {
        owner_.logger_.debug("Segmentation warmup skipped due to error: " +
                             platform::errorText(std::current_exception()));
    }
}

MLMultiArray OfflineSegmentationProcessor::Run::fillBatch(const std::vector<std::int64_t>& starts) {
    const auto n = static_cast<std::int64_t>(starts.size());
    MLMultiArray input = owner_.memoryOptimizer_->getPooledBuffer(
        "offline_segmentation_audio_" + std::to_string(n) + "_" + std::to_string(chunkSize_), {n, 1, chunkSize_},
        MLMultiArrayDataType::float32);
    const auto started = Clock::now();
    auto* data = static_cast<float*>(input.dataPointer());
    const std::int64_t rowStride = input.strides().front();
    for (std::int64_t i = 0; i < n; ++i) {
        populateWindow(starts[static_cast<std::size_t>(i)]);
        std::memcpy(data + i * rowStride, window_.data(), window_.size() * sizeof(float));
    }
    prepareMilliseconds_ += millisecondsSince(started);
    windowsSent_ += n;
    return input;
}

void OfflineSegmentationProcessor::Run::populateWindow(std::int64_t start) {
    float* window = window_.data();
    if (step_ < chunkSize_ && windowFilled_ && previousStart_ + step_ == start) {
        const std::int64_t kept = chunkSize_ - step_;
        std::memmove(window, window + step_, static_cast<std::size_t>(kept) * sizeof(float));
        const std::int64_t from = start + kept;
        const std::int64_t available = std::clamp<std::int64_t>(total_ - from, 0, step_);
        std::fill(window + kept, window + chunkSize_, 0.0f);
        if (available > 0) source_.copySamples(window + kept, from, available);
    } else {
        const std::int64_t available = std::min(total_ - start, chunkSize_);
        std::fill(window, window + chunkSize_, 0.0f);
        if (available > 0) source_.copySamples(window, start, available);
    }
    windowFilled_ = true;
    previousStart_ = start;
}

MLMultiArray OfflineSegmentationProcessor::Run::predict(const MLMultiArray& input) {
    const ZeroCopyDiarizerFeatureProvider features({{"audio", MLFeatureValue(input)}});
    prefetchToNeuralEngine(input);
    platform::coreml::MLDictionaryFeatureProvider output;
    {
        const auto interval = owner_.signposter_.beginInterval("Segmentation Model Prediction");
        platform::concurrency::throwIfStopped(stop_);
        const auto started = Clock::now();
        output = model_.prediction(features);
        predictionMilliseconds_ += millisecondsSince(started);
    }
    const auto array = pickOutput(output);
    if (!array) {
        std::vector<std::string> names;
        for (const auto& [name, description] : model_.modelDescription().outputDescriptionsByName) names.push_back(name);
        throw OfflineDiarizationError::processingFailed(
            "Segmentation model missing expected multiarray output. Available: " + namesText(names));
    }
    return *array;
}

void OfflineSegmentationProcessor::Run::decodeBatch(const MLMultiArray& output, const std::vector<std::int64_t>& starts) {
    const std::vector<std::int64_t>& shape = output.shape();
    if (shape.size() != 2 && shape.size() != 3) {
        throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " + arrayText(shape));
    }
    const std::int64_t batch = shape.size() == 3 ? shape[0] : 1;
    const std::int64_t frames = shape[shape.size() - 2];
    const std::int64_t classes = shape.back();
    if (classes > static_cast<std::int64_t>(powersetSize)) {
        owner_.logger_.error("Segmentation model returned " + std::to_string(classes) + " classes but only " +
                             std::to_string(powersetSize) + " powerset entries available");
    }
    const std::vector<float> scores = [&] {
        if (output.dataType() == MLMultiArrayDataType::float32 && output.isContiguous()) return std::vector<float>();
        std::vector<float> copy(static_cast<std::size_t>(output.count()));
        for (std::int64_t i = 0; i < output.count(); ++i) copy[static_cast<std::size_t>(i)] = float(output.value(i));
        return copy;
    }();
    const float* base = scores.empty() ? static_cast<const float*>(output.dataPointer()) : scores.data();
    result_.numFrames = frames;
    result_.frameDuration = config_.segmentation.windowDurationSeconds / static_cast<double>(frames);
    const auto decoded = std::min<std::int64_t>(batch, static_cast<std::int64_t>(starts.size()));
    for (std::int64_t k = 0; k < decoded; ++k) {
        result_.chunkOffsets.push_back(static_cast<double>(starts[static_cast<std::size_t>(k)]) /
                                       static_cast<double>(config_.segmentation.sampleRate));
        std::vector<std::vector<float>> logRows(static_cast<std::size_t>(frames));
        std::vector<std::vector<float>> weightRows(static_cast<std::size_t>(frames));
        for (std::int64_t f = 0; f < frames; ++f) {
            decodeFrame(base + (k * frames + f) * classes, classes, logRows[static_cast<std::size_t>(f)],
                        weightRows[static_cast<std::size_t>(f)]);
        }
        result_.logProbs.push_back(std::move(logRows));
        result_.speakerWeights.push_back(std::move(weightRows));
        deliver(static_cast<std::int64_t>(result_.logProbs.size()) - 1);
    }
}

void OfflineSegmentationProcessor::Run::decodeFrame(const float* scores, std::int64_t classes,
                                                    std::vector<float>& logRow, std::vector<float>& weights) {
    std::int64_t winner = 0;
    float best = std::numeric_limits<float>::lowest();
    for (std::int64_t c = 0; c < classes; ++c) {
        if (scores[c] > best) {
            best = scores[c];
            winner = c;
        }
    }
    logRow.assign(scores, scores + classes);
    const float normaliser = VDSPOperations::logSumExp(logRow);
    std::vector<float> probabilities(static_cast<std::size_t>(classes));
    for (std::int64_t c = 0; c < classes; ++c) {
        logRow[static_cast<std::size_t>(c)] -= normaliser;
        probabilities[static_cast<std::size_t>(c)] = std::exp(logRow[static_cast<std::size_t>(c)]);
    }
    for (std::int64_t c = 0; c < std::min<std::int64_t>(classes, powersetSize); ++c) {
        classProbabilitySums_[static_cast<std::size_t>(c)] += probabilities[static_cast<std::size_t>(c)];
    }
    if (winner < static_cast<std::int64_t>(powersetSize)) ++classFrames_[static_cast<std::size_t>(winner)];
    const std::int64_t entry = std::min<std::int64_t>(7, winner);
    const float empty = probabilities.empty() ? 0.0f : probabilities.front();
    weights.assign(speakerSlots, 0.0f);
    const std::vector<std::int64_t>& active = powerset()[static_cast<std::size_t>(entry)];
    if (!active.empty()) {
        const double winning = entry < classes ? probabilities[static_cast<std::size_t>(entry)] : 0.0;
        ++speechFrames_;
        winningSum_ += winning;
        winningMin_ = std::min(winningMin_, winning);
        winningMax_ = std::max(winningMax_, winning);
        for (std::size_t b = 0; b < bucketThresholds.size(); ++b) buckets_[b] += winning >= bucketThresholds[b] ? 1 : 0;
        emptyOnSpeechSum_ += empty;
        for (const std::int64_t slot : active) weights[static_cast<std::size_t>(slot)] = 1.0f;
    }
    const float speech = std::clamp(1.0f - empty, 0.0f, 1.0f);
    if (speech >= onset_) ++maskSpeechFrames_;
}

void OfflineSegmentationProcessor::Run::deliver(std::int64_t chunkIndex) {
    const auto index = static_cast<std::size_t>(chunkIndex);
    if (handler_ && !handlerStopped_) {
        const SegmentationChunk chunk{chunkIndex, result_.chunkOffsets[index], result_.frameDuration,
                                      result_.logProbs[index], result_.speakerWeights[index]};
        handlerStopped_ = handler_(chunk) == SegmentationChunkContinuation::stop;
    }
    if (chunkIndex != 0) return;
    std::vector<std::int64_t> counts(speakerSlots, 0);
    for (const auto& frame : result_.speakerWeights[index]) {
        for (std::size_t slot = 0; slot < counts.size(); ++slot) counts[slot] += frame[slot] >= onset_ ? 1 : 0;
    }
    owner_.logger_.debug("Chunk 0 speaker frame counts: " + arrayText(counts));
}

void OfflineSegmentationProcessor::Run::writeDiagnostics() {
    const AppLogger& logger = owner_.logger_;
    std::int64_t counted = 0;
    for (const std::int64_t frames : classFrames_) counted += frames;
    if (counted > 0) {
        logger.debug(fmt::format("Segmentation histogram: speechFrames={} totalFrames={} speechRatio={:.3f} "
                                 "avgNonSpeechProb={:.3f}",
                                 counted - classFrames_[0], counted, double(counted - classFrames_[0]) / double(counted),
                                 classProbabilitySums_[0] / double(counted)));
    }
    const std::int64_t allFrames = result_.numChunks * result_.numFrames;
    if (allFrames >= 1) {
        logger.debug(fmt::format("Segmentation mask speech frames = {} / {} (ratio={:.3f}, speechSeconds\u2248{:.1f}s)",
                                 maskSpeechFrames_, allFrames, double(maskSpeechFrames_) / double(allFrames),
                                 result_.frameDuration * double(maskSpeechFrames_)));
    }
    if (speechFrames_ > 0) {
        logger.debug(fmt::format("Winning speaker probability stats: count={}, avg={:.3f}, min={:.3f}, max={:.3f}",
                                 speechFrames_, winningSum_ / double(speechFrames_), winningMin_, winningMax_));
        std::vector<std::string> entries;
        for (std::size_t b = 0; b < bucketThresholds.size(); ++b) {
            entries.push_back(fmt::format("\u2265{:.3f}:{}", bucketThresholds[b], buckets_[b]));
        }
        logger.debug("Winning probability distribution " + fmt::format("{}", fmt::join(entries, ", ")));
        logger.debug(fmt::format("Empty-class probability on speech frames: avg={:.3f}",
                                 emptyOnSpeechSum_ / double(speechFrames_)));
    }
    if (windowsSent_ > 0) {
        const std::string line = fmt::format(
            "Segmentation timings: windows={} prepareTotal={:.2f}ms (perWindow={:.4f}ms) predictionTotal={:.2f}ms "
            "(perWindow={:.4f}ms)",
            windowsSent_, prepareMilliseconds_, prepareMilliseconds_ / double(windowsSent_), predictionMilliseconds_,
            predictionMilliseconds_ / double(windowsSent_));
        logger.debug(line);
        emitProfileLog(line);
    }
}

}  // namespace tidewater
