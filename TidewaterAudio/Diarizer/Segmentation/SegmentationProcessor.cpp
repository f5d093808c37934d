#include "TidewaterAudio/Diarizer/Segmentation/SegmentationProcessor.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

constexpr std::size_t speakers = 3;
constexpr std::size_t classes = 7;

// Class index → the local speakers it stands for.
constexpr std::array<std::array<bool, speakers>, classes> powerset = {{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {true, true, false},
    {true, false, true},
    {false, true, true},
}};

std::size_t firstMaximum(const std::vector<float>& scores) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < scores.size(); ++k) {
        if (scores[best] < scores[k]) best = k;
    }
    return best;
}

// Rows of batch entry 0, read densely whatever strides the array reports.
SegmentationProcessor::Activity classRows(const MLMultiArray& output) {
    const auto& shape = output.shape();
    if (shape.size() != 3 || shape[0] < 1 || shape[1] < 1 || shape[2] < 1 ||
        shape[2] > static_cast<std::int64_t>(classes)) {
        throw DiarizerError::processingFailed("segmentation output must be [batch, frames, up to 7 classes] with at "
                                              "least one frame; check the segmentation model");
    }
    const std::int64_t frames = shape[1], width = shape[2];
    SegmentationProcessor::Activity rows(1, std::vector<std::vector<float>>(static_cast<std::size_t>(frames)));
    for (std::int64_t f = 0; f < frames; ++f) {
        auto& row = rows[0][static_cast<std::size_t>(f)];
        row.resize(static_cast<std::size_t>(width));
        if (output.dataType() == MLMultiArrayDataType::float32) {
            std::memcpy(row.data(), static_cast<const float*>(output.dataPointer()) + f * width,
                        static_cast<std::size_t>(width) * sizeof(float));
        } else {
            for (std::int64_t k = 0; k < width; ++k) row[k] = static_cast<float>(output.value(f * width + k));
        }
    }
    return rows;
}

}  // namespace

SegmentationProcessor::SegmentationProcessor() : memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

SegmentationProcessor::Result SegmentationProcessor::getSegments(std::span<const float> audioChunk,
                                                                 const PredictionModel& segmentationModel,
                                                                 std::int64_t chunkSize) const {
    MLMultiArray input = memoryOptimizer_->createAlignedArray({1, 1, chunkSize}, MLMultiArrayDataType::float32);
    const auto copied = std::min<std::size_t>(static_cast<std::size_t>(chunkSize), audioChunk.size());
    auto* samples = static_cast<float*>(input.dataPointer());
    std::memcpy(samples, audioChunk.data(), copied * sizeof(float));
    std::fill(samples + copied, samples + chunkSize, 0.0f);

    const ZeroCopyDiarizerFeatureProvider features({{"audio", platform::coreml::MLFeatureValue(input)}});
    prefetchToNeuralEngine(input);
    auto output = segmentationModel.prediction(features, platform::coreml::MLPredictionOptions{});
    const auto segments = output.featureValue("segments");
    const auto array = segments ? segments->multiArrayValue() : std::nullopt;
    if (!array) throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    return {powersetConversion(classRows(*array)), std::move(output)};
}

SegmentationProcessor::Activity SegmentationProcessor::powersetConversion(const Activity& scores) const {
    return powersetConversionOptimized(scores);
}

SegmentationProcessor::Activity SegmentationProcessor::powersetConversionOptimized(const Activity& scores) const {
    const auto batch = static_cast<std::int64_t>(scores.size());
    const auto frames = static_cast<std::int64_t>(scores.empty() ? 0 : scores[0].size());
    std::optional<MLMultiArray> work;
    try {
        work = memoryOptimizer_->createAlignedArray({batch, frames, static_cast<std::int64_t>(speakers)},
                                                    MLMultiArrayDataType::float32);
    } catch (const DiarizerError&) {
        return powersetConversionFallback(scores);
    }
    auto* values = static_cast<float*>(work->dataPointer());
    const std::int64_t rowStride = work->strides()[1];
    for (std::int64_t b = 0; b < batch; ++b) {
        for (std::int64_t f = 0; f < frames; ++f) {
            const auto& row = scores[b][f];
            if (row.empty()) continue;
            const auto& active = powerset[firstMaximum(row)];
            for (std::size_t s = 0; s < speakers; ++s) {
                if (active[s]) values[(b * frames + f) * rowStride + s] = 1.0f;
            }
        }
    }
    Activity result(static_cast<std::size_t>(batch));
    for (std::int64_t b = 0; b < batch; ++b) {
        for (std::int64_t f = 0; f < frames; ++f) {
            const float* row = values + (b * frames + f) * rowStride;
            result[b].emplace_back(row, row + speakers);
        }
    }
    return result;
}

SegmentationProcessor::Activity SegmentationProcessor::powersetConversionFallback(const Activity& scores) const {
    const std::size_t frames = scores.empty() ? 0 : scores[0].size();
    Activity result(scores.size(), std::vector<std::vector<float>>(frames, std::vector<float>(speakers, 0.0f)));
    for (std::size_t b = 0; b < scores.size(); ++b) {
        for (std::size_t f = 0; f < frames; ++f) {
            if (scores[b][f].empty()) continue;
            const auto& active = powerset[firstMaximum(scores[b][f])];
            for (std::size_t s = 0; s < speakers; ++s) {
                if (active[s]) result[b][f][s] = 1.0f;
            }
        }
    }
    return result;
}

}  // namespace tidewater
