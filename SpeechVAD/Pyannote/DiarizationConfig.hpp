#pragma once

#include <cstdint>
#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"

namespace speechvad {

// The thresholds of one diarization run.
struct DiarizationConfig {
    float onset = 0.5f;               // a local speaker starts at a frame at least this likely
    float offset = 0.3f;              // and ends below this; also the level of an overlapping speaker
    float minSpeechDuration = 0.3f;   // seconds; shorter segments are dropped
    float minSilenceDuration = 0.15f; // seconds; shorter gaps of one speaker are closed
    float clusteringThreshold = 0.715f;  // cosine distance below which clusters merge

    static DiarizationConfig defaultConfig() { return {}; }
};

// Speaker turns sorted by start, speakers numbered 0, 1, 2 … without gaps;
// entry k of the embeddings is speaker k's centroid.
struct DiarizationResult {
    std::vector<audiocommon::DiarizedSegment> segments;
    std::int64_t numSpeakers = 0;
    std::vector<std::vector<float>> speakerEmbeddings;
};

}  // namespace speechvad
