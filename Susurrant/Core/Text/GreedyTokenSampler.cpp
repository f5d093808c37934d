#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "Platform/CoreML/Float16.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

namespace {

std::vector<float> logitValues(const platform::coreml::MLMultiArray& logits) {
    std::vector<float> values(static_cast<std::size_t>(logits.count()));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(logits.value(static_cast<std::int64_t>(i)));
    return values;
}

// Softmax after dividing by the temperature (by multiplying with its
// half-precision reciprocal); forbidden tokens get probability 0.
std::vector<float> temperedProbabilities(std::vector<float> logits, float temperature) {
    if (temperature != 0.0f) {
        float reciprocal = platform::coreml::roundToHalf(1.0f / temperature);
        for (float& value : logits) value *= reciprocal;
    }
    float largest = *std::max_element(logits.begin(), logits.end());
    double total = 0.0;
    for (float& value : logits) {
        value = std::exp(value - largest);
        total += value;
    }
    for (float& value : logits) value = static_cast<float>(value / total);
    return logits;
}

std::mt19937_64& randomEngine() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

}  // namespace

GreedyTokenSampler::GreedyTokenSampler(float temperature, int eotToken, DecodingOptions decodingOptions)
    : temperature(platform::coreml::roundToHalf(temperature)), eotToken(eotToken), decodingOptions(std::move(decodingOptions)) {}

SamplingResult GreedyTokenSampler::update(const std::vector<int>& tokens, const platform::coreml::MLMultiArray& logits,
                                          const std::vector<float>& logProbs) {
    auto [token, logProb] = sample(logits);
    SamplingResult result{tokens, logProbs, token == eotToken};
    result.tokens.push_back(token);
    result.logProbs.push_back(logProb);
    return result;
}

SamplingResult GreedyTokenSampler::finalize(const std::vector<int>& tokens, const std::vector<float>& logProbs) {
    SamplingResult result{tokens, logProbs, true};
    if (tokens.empty() || tokens.back() != eotToken) {
        result.tokens.push_back(eotToken);
        result.logProbs.push_back(0.0f);
    }
    return result;
}

std::pair<int, float> GreedyTokenSampler::sample(const platform::coreml::MLMultiArray& logits) const {
    std::vector<float> values = logitValues(logits);
    if (values.empty()) throw WhisperError::decodingLogitsFailed("The decoder gave no logits to sample from.");
    std::vector<float> probabilities = temperedProbabilities(values, temperature);
    int token = temperature == 0.0f
                    ? static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin())
                    : drawFromTopK(probabilities);
    return {token, std::log(probabilities[static_cast<std::size_t>(token)])};
}

// The first of the k most probable tokens whose running probability passes
// a uniform draw over their total.
int GreedyTokenSampler::drawFromTopK(const std::vector<float>& probabilities) const {
    std::size_t k = static_cast<std::size_t>(std::clamp<std::int64_t>(decodingOptions.topK, 1, probabilities.size()));
    std::vector<int> candidates(probabilities.size());
    std::iota(candidates.begin(), candidates.end(), 0);
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(k), candidates.end(),
                      [&](int a, int b) { return probabilities[a] > probabilities[b]; });
    candidates.resize(k);
    float total = 0.0f;
    for (int candidate : candidates) total += probabilities[candidate];
    float threshold = std::uniform_real_distribution<float>(0.0f, total)(randomEngine());
    float running = 0.0f;
    for (int candidate : candidates) {
        running += probabilities[candidate];
        if (threshold < running) return candidate;
    }
    return candidates.front();
}

}  // namespace susurrant
