#pragma once

#include <utility>

#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/Text/TokenSampling.hpp"

namespace susurrant {

// At temperature 0 the most likely token; above it a draw from the `topK`
// most likely tokens of the tempered distribution. Keeps no state between
// steps.
class GreedyTokenSampler : public TokenSampling {
public:
    // The temperature is held at half precision, as the decoder gives it.
    GreedyTokenSampler(float temperature, int eotToken, DecodingOptions decodingOptions);

    SamplingResult update(const std::vector<int>& tokens, const platform::coreml::MLMultiArray& logits,
                          const std::vector<float>& logProbs) override;
    // Ends the sequence with the end token when it does not already.
    SamplingResult finalize(const std::vector<int>& tokens, const std::vector<float>& logProbs) override;

    float temperature;
    int eotToken;
    DecodingOptions decodingOptions;

private:
    // The token and the natural log of its tempered probability.
    std::pair<int, float> sample(const platform::coreml::MLMultiArray& logits) const;
    int drawFromTopK(const std::vector<float>& probabilities) const;
};

}  // namespace susurrant
