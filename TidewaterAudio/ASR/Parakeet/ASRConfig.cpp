#include "TidewaterAudio/ASR/Parakeet/ASRConfig.hpp"

#include <algorithm>

namespace tidewater {

ASRConfig::ASRConfig(std::int64_t sampleRate, TdtConfig tdtConfig, std::int64_t encoderHiddenSize,
                     std::int64_t parallelChunkConcurrency, bool streamingEnabled, std::int64_t streamingThreshold,
                     bool melChunkContext, bool dualDecodeArbitration)
    : sampleRate_(sampleRate),
      tdtConfig_(std::move(tdtConfig)),
      encoderHiddenSize_(encoderHiddenSize),
      parallelChunkConcurrency_(std::max<std::int64_t>(parallelChunkConcurrency, 1)),
      streamingEnabled_(streamingEnabled),
      streamingThreshold_(streamingThreshold),
      melChunkContext_(melChunkContext),
      dualDecodeArbitration_(dualDecodeArbitration) {}

const ASRConfig& ASRConfig::defaultConfig() {
    static const ASRConfig config(16000, TdtConfig::defaultConfig(), 1024, 4, true, 480000, true, false);
    return config;
}

ASRConfig ASRConfig::withTdtConfig(TdtConfig tdtConfig) const {
    return ASRConfig(sampleRate_, std::move(tdtConfig), encoderHiddenSize_, parallelChunkConcurrency_,
                     streamingEnabled_, streamingThreshold_, melChunkContext_, dualDecodeArbitration_);
}

}  // namespace tidewater
