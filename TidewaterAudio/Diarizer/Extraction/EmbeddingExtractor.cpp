#include "TidewaterAudio/Diarizer/Extraction/EmbeddingExtractor.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLFeatureValue;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

// Repeats values[0, filled) end to end until `length` values are filled,
// doubling the copied run each round.
void tile(float* values, std::int64_t filled, std::int64_t length) {
    while (filled > 0 && filled < length) {
        const std::int64_t n = std::min(length - filled, filled);
        std::memcpy(values + filled, values, static_cast<std::size_t>(n) * sizeof(float));
        filled += n;
    }
}

}  // namespace

EmbeddingExtractor::EmbeddingExtractor(std::shared_ptr<PredictionModel> embeddingModel)
    : wespeakerModel_(std::move(embeddingModel)), memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    logger_.info("EmbeddingExtractor ready with ANE memory optimizer");
}

std::vector<std::vector<float>> EmbeddingExtractor::getEmbeddings(std::span<const float> audio,
                                                                  const std::vector<std::vector<float>>& masks,
                                                                  float minActivityThreshold) const {
    if (masks.empty()) return {};
    const auto maskFrames = static_cast<std::int64_t>(masks.front().size());
    MLMultiArray waveform = memoryOptimizer_->createAlignedArray({3, windowSamples}, MLMultiArrayDataType::float32);
    MLMultiArray maskInput = memoryOptimizer_->createAlignedArray({3, maskFrames}, MLMultiArrayDataType::float32);
    fillWaveformBuffer(audio, waveform);
    const auto sampleCount = static_cast<std::int64_t>(audio.size());
    const std::int64_t covered = std::min(maskFrames, (maskFrames * sampleCount + windowSamples / 2) / windowSamples);

    std::vector<std::vector<float>> embeddings;
    for (const std::vector<float>& mask : masks) {
        const float activity = std::accumulate(mask.begin(), mask.end(), 0.0f);
        if (activity < minActivityThreshold) {
            embeddings.emplace_back(embeddingSize, 0.0f);
            continue;
        }
        fillMaskRow(mask, covered, maskInput);
        const ZeroCopyDiarizerFeatureProvider features(
            {{"waveform", MLFeatureValue(waveform)}, {"mask", MLFeatureValue(maskInput)}});
        prefetchToNeuralEngine(waveform);
        prefetchToNeuralEngine(maskInput);
        const auto output = wespeakerModel_->prediction(features, platform::coreml::MLPredictionOptions{});
        const auto value = output.featureValue("embedding");
        const auto array = value ? value->multiArrayValue() : std::nullopt;
        embeddings.push_back(array ? extractEmbeddingOptimized(*array, 0) : std::vector<float>(embeddingSize, 0.0f));
    }
    return embeddings;
}

void EmbeddingExtractor::fillWaveformBuffer(std::span<const float> audio, MLMultiArray& buffer) const {
    auto* samples = static_cast<float*>(buffer.dataPointer());
    // Samples past the first window spill into rows 1 and 2, whose masks stay zero.
    const auto copied = std::min<std::int64_t>(static_cast<std::int64_t>(audio.size()), buffer.count());
    std::memcpy(samples, audio.data(), static_cast<std::size_t>(copied) * sizeof(float));
    tile(samples, copied, windowSamples);
}

void EmbeddingExtractor::fillMaskRow(const std::vector<float>& mask, std::int64_t coveredFrames,
                                     MLMultiArray& buffer) const {
    auto* values = static_cast<float*>(buffer.dataPointer());
    std::fill(values, values + buffer.strides()[0] * buffer.shape()[0], 0.0f);
    const auto length = std::min<std::int64_t>(static_cast<std::int64_t>(mask.size()), buffer.shape()[1]);
    const std::int64_t copied = std::min(coveredFrames, length);
    std::copy(mask.begin(), mask.begin() + copied, values);
    tile(values, copied, length);
}

std::vector<float> EmbeddingExtractor::extractEmbeddingOptimized(const MLMultiArray& output,
                                                                 std::int64_t speakerIndex) const {
    const std::int64_t offset = speakerIndex * embeddingSize;
    if (output.count() < offset + embeddingSize) {
        throw DiarizerError::processingFailed("the embedding model gave " + std::to_string(output.count()) +
                                              " values, fewer than the 256 of one voice vector; check the model");
    }
    std::vector<float> embedding(embeddingSize);
    if (output.dataType() == MLMultiArrayDataType::float32 && output.isContiguous()) {
        std::memcpy(embedding.data(), static_cast<const float*>(output.dataPointer()) + offset,
                    embeddingSize * sizeof(float));
    } else {
        for (std::int64_t i = 0; i < embeddingSize; ++i) embedding[i] = static_cast<float>(output.value(offset + i));
    }
    return embedding;
}

}  // namespace tidewater
