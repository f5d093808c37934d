#pragma once

#include <array>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerConfig.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationChunk.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationOutput.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/AudioSampleSource.hpp"
#include "TidewaterAudio/Shared/Signposter.hpp"

namespace tidewater {

// The chunk handler's answer: hand out more windows, or no more.
enum class SegmentationChunkContinuation { proceed, stop };

// Slides the analysis window over the recording, runs the powerset
// segmentation model on batches of windows and decodes every frame into
// log-probabilities and a 0/1 activity per local speaker slot.
class OfflineSegmentationProcessor {
public:
    using ChunkHandler = std::function<SegmentationChunkContinuation(const SegmentationChunk&)>;
    static constexpr std::int64_t speakerSlots = 3;
    static constexpr std::int64_t maxBatch = 32;

    OfflineSegmentationProcessor();

    // The handler runs on this call's thread, once per decoded window, in
    // order. Throws noSpeechDetected for an empty source, processingFailed
    // for an unusable model output, CancelledError when `stop` is requested,
    // and the source's and the model's errors unchanged.
    SegmentationOutput process(const AudioSampleSource& audioSource, const platform::coreml::MLModel& segmentationModel,
                               const OfflineDiarizerConfig& config, const ChunkHandler& chunkHandler = {},
                               std::stop_token stop = {}) const;

    // "[Profiling] " + line on standard error.
    static void emitProfileLog(const std::string& line);

    // Class index to the local speaker slots active in it.
    static const std::vector<std::vector<std::int64_t>>& powerset();

private:
    class Run;

    AppLogger logger_{"OfflineSegmentation"};
    Signposter signposter_{"com.tidewateraudio.diarization", Signposter::pointsOfInterest};
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

}  // namespace tidewater
