#pragma once

#include <cstdint>

namespace speechvad {

// Features, chunking and memories of the Sortformer diarizer. The three
// context fields are named in seconds but count encoder frames (8 mel
// frames each): 48 + 8 + 56 mel frames with the defaults. The thresholds
// are stored only; the diarizer takes its own from its configuration.
struct SortformerConfig {
    const std::int64_t nMels = 128;
    const std::int64_t nFFT = 400;
    const std::int64_t hopLength = 160;
    const std::int64_t sampleRate = 16000;
    const float chunkLenSeconds = 6.0f;
    const float leftContextSeconds = 1.0f;
    const float rightContextSeconds = 7.0f;
    const std::int64_t subsamplingFactor = 8;
    const std::int64_t spkcacheLen = 188;
    const std::int64_t fifoLen = 40;
    const std::int64_t fcDModel = 512;
    const std::int64_t maxSpeakers = 4;
    float onset = 0.5f;
    float offset = 0.3f;
    float minSpeechDuration = 0.3f;
    float minSilenceDuration = 0.15f;

    static SortformerConfig defaultConfig() { return {}; }
};

}  // namespace speechvad
