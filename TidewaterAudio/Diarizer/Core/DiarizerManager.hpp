#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "TidewaterAudio/Diarizer/Clustering/Speaker.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SpeakerManager.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizationResult.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerConfig.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerModels.hpp"
#include "TidewaterAudio/Diarizer/Extraction/EmbeddingExtractor.hpp"
#include "TidewaterAudio/Diarizer/Segmentation/AudioValidation.hpp"
#include "TidewaterAudio/Diarizer/Segmentation/SegmentationProcessor.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {

// The chunked ("online") diarizer: segments fixed windows, embeds each local
// speaker and matches it against a speaker database that keeps ids from
// window to window and run to run. One caller at a time; no locks.
class DiarizerManager {
public:
    using ProgressHandler = std::function<void(double fraction)>;

    explicit DiarizerManager(const DiarizerConfig& config = DiarizerConfig::defaultConfig());

    bool isAvailable() const { return models_.has_value(); }
    std::shared_ptr<PredictionModel> segmentationModel() const;
    void initialize(DiarizerModels models);
    // Releases the models; the extractor and the speaker database stay.
    void cleanup();

    bool validateEmbedding(const std::vector<float>& embedding) const;
    AudioValidationResult validateAudio(std::span<const float> samples) const;
    // Known voices keep their ids; stored speakers are never replaced.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);
    std::vector<float> extractSpeakerEmbedding(std::span<const float> samples) const;

    // Segments of the whole recording, times shifted by `atTime`. Segments
    // end no later than the recording, and the same speaker's segments that
    // overlapping chunks both found are merged into one. Throws
    // DiarizerError::notInitialized without models, ::processingFailed for a
    // sample rate or chunk layout that cannot be processed, and the first
    // chunk's failure otherwise (the database keeps earlier chunks' changes).
    DiarizationResult performCompleteDiarization(std::span<const float> samples, std::int64_t sampleRate = 16000,
                                                 double atTime = 0.0, const ProgressHandler& progressHandler = {});

    SpeakerManager speakerManager;

private:
    struct ChunkTimings {
        double segmentationTime = 0.0;
        double embeddingTime = 0.0;
        double clusteringTime = 0.0;
    };
    struct SlidingWindow {
        double chunkStart;
        double frameDuration;
        double frameStep;
    };
    struct ChunkLayout {
        std::int64_t chunkSize;
        std::int64_t step;
    };
    using Frames = std::vector<std::vector<float>>;

    ChunkLayout chunkLayout(std::int64_t sampleRate) const;
    std::vector<TimedSpeakerSegment> processChunkWithSpeakerTracking(std::span<const float> chunk, double chunkOffset,
                                                                     const DiarizerModels& models,
                                                                     std::int64_t chunkSize,
                                                                     std::vector<float>& chunkBuffer,
                                                                     ChunkTimings& timings);
    std::vector<std::string> trackSpeakers(const std::vector<std::vector<float>>& embeddings,
                                           const std::vector<float>& activities);
    std::vector<TimedSpeakerSegment> createTimedSegments(const Frames& binarizedSegments,
                                                         const SlidingWindow& slidingWindow,
                                                         const std::vector<std::vector<float>>& embeddings,
                                                         const std::vector<std::string>& speakerIds,
                                                         const std::vector<float>& speakerActivities) const;
    std::vector<float> calculateSpeakerActivities(const Frames& binarizedSegments) const;
    std::vector<TimedSpeakerSegment> clipAndMerge(std::vector<TimedSpeakerSegment> segments,
                                                  double recordingEnd) const;

    AppLogger logger_{"Diarizer"};
    DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    std::shared_ptr<EmbeddingExtractor> embeddingExtractor_;
    AudioValidation audioValidation_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

}  // namespace tidewater
