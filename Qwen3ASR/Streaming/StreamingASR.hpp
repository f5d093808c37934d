#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Protocols/SpeechModels.hpp"
#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"
#include "Qwen3ASR/Streaming/StreamingASRConfig.hpp"

namespace qwen3asr {

// A recording cut into speech regions by voice activity, each region
// transcribed by the recognizer: finals at each region's end and whenever
// the open part reaches maxSegmentDuration, optional partials in between.
// Calls share the two models and must not overlap.
class StreamingASR {
public:
    StreamingASR(std::shared_ptr<Qwen3ASRModel> asrModel, std::shared_ptr<audiocommon::StreamingVADProvider> vadModel);

    // The recognizer, then Silero VAD on MLX from the same cache folder.
    static std::unique_ptr<StreamingASR> fromPretrained(const std::string& asrModelId, const std::string& vadModelId,
                                                        const std::optional<std::filesystem::path>& cacheDir = std::nullopt,
                                                        bool offlineMode = false,
                                                        const Qwen3ASRModel::ProgressHandler& progressHandler = {});

    // Every segment of the recording, in delivery order. Recognition errors
    // are thrown, never delivered as segment text.
    std::vector<TranscriptionSegment> transcribeStream(const std::vector<float>& audio, std::int64_t sampleRate,
                                                       const StreamingASRConfig& config = {}) const;

private:
    std::string transcribeRegion(const std::vector<float>& samples, std::int64_t from, std::int64_t to,
                                 const StreamingASRConfig& config) const;

    std::shared_ptr<Qwen3ASRModel> asrModel_;
    std::shared_ptr<audiocommon::StreamingVADProvider> vadModel_;
};

}  // namespace qwen3asr
