#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TidewaterAudio/Diarizer/Core/ChunkEmbedding.hpp"
#include "TidewaterAudio/Diarizer/Core/PipelineTimings.hpp"
#include "TidewaterAudio/Diarizer/Core/TimedSpeakerSegment.hpp"

namespace tidewater {

// The outcome of one diarization run.
struct DiarizationResult {
    std::vector<TimedSpeakerSegment> segments;
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    std::optional<PipelineTimings> timings;
};

struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;
};

}  // namespace tidewater
