#pragma once

#include <cstdint>

namespace tidewater {

// Settings of the online diarization pipeline.
struct DiarizerConfig {
    float clusteringThreshold = 0.7f;
    float minSpeechDuration = 1.0f;
    float minEmbeddingUpdateDuration = 2.0f;
    float minSilenceGap = 0.5f;
    std::int64_t numClusters = -1;
    float minActiveFramesCount = 10.0f;
    bool debugMode = false;
    float chunkDuration = 10.0f;
    float chunkOverlap = 0.0f;

    static const DiarizerConfig& defaultConfig() {
        static const DiarizerConfig config;
        return config;
    }
};

}  // namespace tidewater
