#include "TidewaterAudio/Diarizer/Core/DiarizerManager.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"

namespace tidewater {
namespace {

constexpr std::int64_t segmentationWindow = 160000;
constexpr double frameStep = 0.016875;
constexpr double frameDuration = 0.0619375;
constexpr float overlapCutOff = 2.0f;
constexpr float activityThreshold = 0.3f;
constexpr float loweredThreshold = 0.15f;
constexpr float singleEmbeddingMinimumActivity = 10.0f;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Samples of `seconds` at `sampleRate`, the seconds rounded half away from
// zero; nothing when that is not a representable whole number.
std::optional<std::int64_t> samplesOf(float seconds, std::int64_t sampleRate) {
    const double samples = static_cast<double>(sampleRate) * std::round(static_cast<double>(seconds));
    if (!std::isfinite(samples) || std::fabs(samples) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(samples);
}

float vectorNorm(const std::vector<float>& vector) {
    float squares = 0.0f;
    for (float value : vector) squares += value * value;
    return std::sqrt(squares);
}

}  // namespace

DiarizerManager::DiarizerManager(const DiarizerConfig& config)
    : speakerManager(config.clusteringThreshold * 1.2f, config.clusteringThreshold * 0.8f, config.minSpeechDuration,
                     config.minEmbeddingUpdateDuration),
      config_(config),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

std::shared_ptr<PredictionModel> DiarizerManager::segmentationModel() const {
    return models_ ? models_->segmentationModel : nullptr;
}

void DiarizerManager::initialize(DiarizerModels models) {
    logger_.info("Initializing diarization system");
    embeddingExtractor_ = std::make_shared<EmbeddingExtractor>(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = std::move(models);
}

void DiarizerManager::cleanup() {
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

bool DiarizerManager::validateEmbedding(const std::vector<float>& embedding) const {
    return audioValidation_.validateEmbedding(embedding);
}

AudioValidationResult DiarizerManager::validateAudio(std::span<const float> samples) const {
    return audioValidation_.validateAudio(samples);
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers) {
    speakerManager.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> samples) const {
    if (!embeddingExtractor_ || !models_) throw DiarizerError(DiarizerError::Kind::notInitialized);
    const auto& outputs = models_->segmentationModel->modelDescription().outputDescriptionsByName;
    const auto segments = outputs.find("segments");
    if (segments == outputs.end() || !segments->second.multiArrayConstraint ||
        segments->second.multiArrayConstraint->shape.size() < 2 || segments->second.multiArrayConstraint->shape[1] < 0) {
        throw DiarizerError::processingFailed("Cannot determine segmentation frame count from model output shape");
    }
    const std::int64_t frames = segments->second.multiArrayConstraint->shape[1];
    const std::vector<std::vector<float>> masks{std::vector<float>(static_cast<std::size_t>(frames), 1.0f)};
    const auto embeddings = embeddingExtractor_->getEmbeddings(samples, masks, singleEmbeddingMinimumActivity);
    if (embeddings.empty()) throw DiarizerError(DiarizerError::Kind::embeddingExtractionFailed);
    return embeddings.front();
}

DiarizerManager::ChunkLayout DiarizerManager::chunkLayout(std::int64_t sampleRate) const {
    if (sampleRate <= 0) {
        throw DiarizerError::processingFailed("the sample rate must be positive, not " + std::to_string(sampleRate));
    }
    const auto chunkSize = samplesOf(config_.chunkDuration, sampleRate);
    const auto overlapSize = samplesOf(config_.chunkOverlap, sampleRate);
    if (!chunkSize || !overlapSize) {
        throw DiarizerError::processingFailed("the chunk duration and overlap must be finite numbers of seconds");
    }
    const std::int64_t step = *chunkSize - *overlapSize;
    if (step == 0) {
        throw DiarizerError::processingFailed("the chunk overlap rounds to the chunk duration, so chunks would not "
                                              "advance; use an overlap shorter than the chunk");
    }
    return {*chunkSize, step};
}

DiarizationResult DiarizerManager::performCompleteDiarization(std::span<const float> samples, std::int64_t sampleRate,
                                                              double atTime, const ProgressHandler& progressHandler) {
    if (!models_) throw DiarizerError(DiarizerError::Kind::notInitialized);
    const ChunkLayout layout = chunkLayout(sampleRate);
    std::vector<float> chunkBuffer(static_cast<std::size_t>(std::max<std::int64_t>(layout.chunkSize, 1)), 0.0f);
    const auto total = static_cast<std::int64_t>(samples.size());

    std::vector<TimedSpeakerSegment> segments;
    ChunkTimings totals;
    for (std::int64_t start = 0; layout.step > 0 && start < total; start += layout.step) {
        const std::int64_t length = std::min(layout.chunkSize, total - start);
        const double chunkOffset = atTime + static_cast<double>(start) / static_cast<double>(sampleRate);
        ChunkTimings timings;
        auto chunkSegments = processChunkWithSpeakerTracking(samples.subspan(start, length), chunkOffset, *models_,
                                                             layout.chunkSize, chunkBuffer, timings);
        segments.insert(segments.end(), chunkSegments.begin(), chunkSegments.end());
        totals.segmentationTime += timings.segmentationTime;
        totals.embeddingTime += timings.embeddingTime;
        totals.clusteringTime += timings.clusteringTime;
        if (progressHandler) {
            progressHandler(static_cast<double>(std::min(total, start + layout.step)) / static_cast<double>(total));
        }
    }
    if (progressHandler) progressHandler(1.0);

    const auto postProcessingStart = std::chrono::steady_clock::now();
    const double recordingEnd = atTime + static_cast<double>(total) / static_cast<double>(sampleRate);
    DiarizationResult result{clipAndMerge(std::move(segments), recordingEnd), std::nullopt, std::nullopt, std::nullopt};
    const double postProcessing = secondsSince(postProcessingStart);
    if (!config_.debugMode) return result;

    std::map<std::string, std::vector<float>> database;
    for (const auto& [id, speaker] : speakerManager.getAllSpeakers()) database[id] = speaker.currentEmbedding;
    result.speakerDatabase = std::move(database);
    result.timings = PipelineTimings(models_->compilationDuration, 0.0, totals.segmentationTime, totals.embeddingTime,
                                     totals.clusteringTime, postProcessing);
    return result;
}

std::vector<TimedSpeakerSegment> DiarizerManager::processChunkWithSpeakerTracking(
    std::span<const float> chunk, double chunkOffset, const DiarizerModels& models, std::int64_t chunkSize,
    std::vector<float>& chunkBuffer, ChunkTimings& timings) {
    const auto t0 = std::chrono::steady_clock::now();
    chunkBuffer.assign(static_cast<std::size_t>(std::max<std::int64_t>(chunkSize, 1)), 0.0f);
    std::copy_n(chunk.begin(), std::min(chunk.size(), chunkBuffer.size()), chunkBuffer.begin());
    const std::span<const float> window(chunkBuffer);

    const auto segmentation = segmentationProcessor_.getSegments(window, *models.segmentationModel, segmentationWindow);
    const Frames& activity = segmentation.segments.front();
    if (activity.empty() || activity.front().empty()) {
        throw DiarizerError::processingFailed("the segmentation model gave no frames or no speakers for a chunk");
    }
    timings.segmentationTime = secondsSince(t0);

    const auto t1 = std::chrono::steady_clock::now();
    if (!embeddingExtractor_) throw DiarizerError(DiarizerError::Kind::notInitialized);
    const std::size_t localSpeakers = activity.front().size();
    std::vector<std::vector<float>> masks(localSpeakers, std::vector<float>(activity.size(), 0.0f));
    for (std::size_t f = 0; f < activity.size(); ++f) {
        const float frameTotal = std::accumulate(activity[f].begin(), activity[f].end(), 0.0f);
        if (frameTotal >= overlapCutOff) continue;
        for (std::size_t s = 0; s < localSpeakers && s < activity[f].size(); ++s) masks[s][f] = activity[f][s];
    }
    const auto embeddings = embeddingExtractor_->getEmbeddings(window, masks, config_.minActiveFramesCount);
    timings.embeddingTime = secondsSince(t1);

    const auto t2 = std::chrono::steady_clock::now();
    const std::vector<float> activities = calculateSpeakerActivities(activity);
    const std::vector<std::string> ids = trackSpeakers(embeddings, activities);
    timings.clusteringTime = secondsSince(t2);

    return createTimedSegments(activity, SlidingWindow{chunkOffset, frameDuration, frameStep}, embeddings, ids,
                               activities);
}

std::vector<std::string> DiarizerManager::trackSpeakers(const std::vector<std::vector<float>>& embeddings,
                                                        const std::vector<float>& activities) {
    std::vector<std::string> ids;
    for (std::size_t s = 0; s < activities.size(); ++s) {
        if (!(activities[s] > config_.minActiveFramesCount) || s >= embeddings.size() ||
            !audioValidation_.validateEmbedding(embeddings[s])) {
            ids.emplace_back();
            continue;
        }
        const auto speaker =
            speakerManager.assignSpeaker(embeddings[s], activities[s] * static_cast<float>(frameStep));
        ids.push_back(speaker ? speaker->id() : std::string());
    }
    return ids;
}

std::vector<float> DiarizerManager::calculateSpeakerActivities(const Frames& binarizedSegments) const {
    std::vector<float> activities(binarizedSegments.front().size(), 0.0f);
    for (const auto& frame : binarizedSegments) {
        for (std::size_t s = 0; s < activities.size() && s < frame.size(); ++s) activities[s] += frame[s];
    }
    return activities;
}

std::vector<TimedSpeakerSegment> DiarizerManager::createTimedSegments(
    const Frames& binarizedSegments, const SlidingWindow& slidingWindow,
    const std::vector<std::vector<float>>& embeddings, const std::vector<std::string>& speakerIds,
    const std::vector<float>& speakerActivities) const {
    const auto frames = static_cast<std::int64_t>(binarizedSegments.size());
    const double start = slidingWindow.chunkStart;
    const double step = slidingWindow.frameStep;
    const double chunkEnd = start + step * static_cast<double>(frames);
    std::vector<TimedSpeakerSegment> segments;

    for (std::size_t s = 0; s < speakerActivities.size(); ++s) {
        if (speakerActivities[s] < config_.minActiveFramesCount) continue;
        const auto close = [&](std::int64_t first, std::int64_t end, double endTime) {
            const double startTime = start + step * static_cast<double>(first);
            if (s >= speakerIds.size() || speakerIds[s].empty() || s >= embeddings.size()) return;
            if (static_cast<float>(endTime - startTime) < config_.minSpeechDuration) return;
            const float quality = (speakerActivities[s] / static_cast<float>(end - first)) *
                                  std::min(vectorNorm(embeddings[s]) / 10.0f, 1.0f);
            segments.emplace_back(speakerIds[s], embeddings[s], static_cast<float>(startTime),
                                  static_cast<float>(endTime), quality);
        };
        bool open = false;
        std::int64_t first = 0;
        for (std::int64_t f = 0; f < frames; ++f) {
            const auto& frame = binarizedSegments[f];
            bool otherActive = false;
            for (std::size_t k = 0; k < frame.size(); ++k) {
                if (k != s && frame[k] > activityThreshold) otherActive = true;
            }
            const float threshold = otherActive ? loweredThreshold : activityThreshold;
            const float value = s < frame.size() ? frame[s] : 0.0f;
            if (value > threshold && !open) {
                open = true;
                first = f;
            } else if (value <= threshold && open) {
                close(first, f, start + step * static_cast<double>(f));
                open = false;
            }
        }
        if (open) close(first, frames, chunkEnd);
    }
    std::stable_sort(segments.begin(), segments.end(), [](const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
    return segments;
}

// Segments past the end of the recording come from the zero-padded last
// chunk; overlapping chunks report the same stretch of a speaker twice.
std::vector<TimedSpeakerSegment> DiarizerManager::clipAndMerge(std::vector<TimedSpeakerSegment> segments,
                                                               double recordingEnd) const {
    std::stable_sort(segments.begin(), segments.end(), [](const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
    const auto end = static_cast<float>(recordingEnd);
    std::vector<TimedSpeakerSegment> kept;
    std::map<std::string, std::size_t> lastOfSpeaker;
    for (TimedSpeakerSegment& segment : segments) {
        if (segment.endTimeSeconds > end) {
            // Clipped like the emitted ones: long enough or not at all.
            segment.endTimeSeconds = end;
            const float duration = segment.endTimeSeconds - segment.startTimeSeconds;
            if (!(duration > 0) || duration < config_.minSpeechDuration) continue;
        }
        const auto previous = lastOfSpeaker.find(segment.speakerId);
        if (previous != lastOfSpeaker.end() && segment.startTimeSeconds < kept[previous->second].endTimeSeconds) {
            TimedSpeakerSegment& merged = kept[previous->second];
            merged.endTimeSeconds = std::max(merged.endTimeSeconds, segment.endTimeSeconds);
            merged.qualityScore = std::max(merged.qualityScore, segment.qualityScore);
            continue;
        }
        lastOfSpeaker[segment.speakerId] = kept.size();
        kept.push_back(std::move(segment));
    }
    return kept;
}

}  // namespace tidewater
