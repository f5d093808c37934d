#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRConfig.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtHypothesis.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtModelInference.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Language.hpp"
#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace tidewater {

// Greedy token-and-duration transducer search over one window of encoder
// output. One decoder serves one decode at a time.
class TdtDecoderV3 {
public:
    using Vocabulary = std::map<std::int64_t, std::string>;

    struct DecodeInput {
        platform::coreml::MLMultiArray encoderOutput;
        std::int64_t encoderSequenceLength;
        std::int64_t actualAudioFrames;
        const PredictionModel& decoderModel;
        const PredictionModel& jointModel;
        std::int64_t contextFrameAdjustment = 0;
        bool isLastChunk = false;
        std::int64_t globalFrameOffset = 0;
        std::optional<Language> language;
        const Vocabulary* vocabulary = nullptr;
        // Tokens before this global frame are decoded but not emitted.
        std::optional<std::int64_t> emitTokensAfterGlobalFrame;
        std::optional<std::int64_t> initialTimeIndexOverride;
        std::stop_token stop;
    };

    explicit TdtDecoderV3(ASRConfig config) : config_(std::move(config)) {}

    // Updates the state in place; throws ASRError, the models' errors and
    // CancelledError.
    TdtHypothesis decodeWithTimings(const DecodeInput& input, TdtDecoderState& decoderState);

    static const std::set<std::int64_t>& englishBlocklistIds();
    // The two token filters of a language hint; each may swap the label and
    // its score for a top-K candidate.
    static void tokenLanguageFilter(std::int64_t& label, float& score, const std::optional<std::vector<std::int64_t>>& topKIds,
                                    const std::optional<std::vector<float>>& topKLogits,
                                    std::optional<Language> language, const Vocabulary* vocabulary,
                                    std::int64_t blankId);
    static void applyEnglishBlocklist(std::int64_t& label, float& score, const std::vector<std::int64_t>& topKIds,
                                      const std::vector<float>& topKLogits, const Vocabulary& vocabulary,
                                      std::int64_t blankId);

private:
    AppLogger logger_{"TDT"};
    ASRConfig config_;
    TdtModelInference modelInference_;
};

}  // namespace tidewater
