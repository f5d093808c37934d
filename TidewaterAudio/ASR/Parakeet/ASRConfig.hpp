#pragma once

#include <cstdint>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtConfig.hpp"

namespace tidewater {

// Settings of one batch transcriber.
class ASRConfig {
public:
    // A worker count below 1 is stored as 1.
    ASRConfig(std::int64_t sampleRate, TdtConfig tdtConfig, std::int64_t encoderHiddenSize,
              std::int64_t parallelChunkConcurrency, bool streamingEnabled, std::int64_t streamingThreshold,
              bool melChunkContext, bool dualDecodeArbitration);

    static const ASRConfig& defaultConfig();

    std::int64_t sampleRate() const { return sampleRate_; }
    const TdtConfig& tdtConfig() const { return tdtConfig_; }
    std::int64_t encoderHiddenSize() const { return encoderHiddenSize_; }
    std::int64_t parallelChunkConcurrency() const { return parallelChunkConcurrency_; }
    bool streamingEnabled() const { return streamingEnabled_; }
    std::int64_t streamingThreshold() const { return streamingThreshold_; }
    bool melChunkContext() const { return melChunkContext_; }
    bool dualDecodeArbitration() const { return dualDecodeArbitration_; }

    // The same settings with another decoder configuration.
    ASRConfig withTdtConfig(TdtConfig tdtConfig) const;

private:
    std::int64_t sampleRate_;
    TdtConfig tdtConfig_;
    std::int64_t encoderHiddenSize_;
    std::int64_t parallelChunkConcurrency_;
    bool streamingEnabled_;
    std::int64_t streamingThreshold_;
    bool melChunkContext_;
    bool dualDecodeArbitration_;
};

}  // namespace tidewater
