#pragma once

#include "Susurrant/Core/Text/TokenSampling.hpp"

namespace susurrant {

// Declared for callers that name it; it searches no beams, and its two
// sampling operations throw. Nothing in the engine creates one.
class BeamSearchTokenSampler : public TokenSampling {
public:
    // Throws WhisperError::initializationError when beam size × patience
    // truncates to zero or less.
    BeamSearchTokenSampler(int beamSize, int eotToken, float patience = 1.0f);

    SamplingResult update(const std::vector<int>& tokens, const platform::coreml::MLMultiArray& logits,
                          const std::vector<float>& logProbs) override;
    SamplingResult finalize(const std::vector<int>& tokens, const std::vector<float>& logProbs) override;
    void reset() { finishedSequences.clear(); }

    int beamSize;
    int eotToken;
    float patience;
    int maxCandidates;
    std::vector<float> finishedSequences;
};

}  // namespace susurrant
