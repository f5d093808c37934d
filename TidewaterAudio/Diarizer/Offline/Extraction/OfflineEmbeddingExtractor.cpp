#include "TidewaterAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/ArrayElements.hpp"
#include "TidewaterAudio/Shared/FloatText.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLFeatureType;
using platform::coreml::MLFeatureValue;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

const std::string fbankInputName = "audio";
const std::string fbankOutputName = "fbank_features";
const std::string fbankFeatureName = "fbank_features";
const std::string weightInputName = "weights";
const std::string embeddingOutputName = "embedding";

using Descriptions = std::map<std::string, platform::coreml::MLFeatureDescription>;

const platform::coreml::MLFeatureDescription* find(const Descriptions& descriptions, const std::string& name) {
    const auto found = descriptions.find(name);
    return found == descriptions.end() ? nullptr : &found->second;
}

std::int64_t fallbackAt(const std::vector<std::int64_t>& fallback, std::size_t index) {
    if (fallback.empty()) return 1;
    return index < fallback.size() ? fallback[index] : fallback.back();
}

std::vector<std::int64_t> rankedFallback(std::int64_t rank, std::int64_t last) {
    std::vector<std::int64_t> shape(static_cast<std::size_t>(rank), 1);
    shape.back() = last;
    return shape;
}

std::string joined(const std::vector<std::int64_t>& shape) { return fmt::format("{}", fmt::join(shape, "\u00d7")); }

[[noreturn]] void failConstruction(const AppLogger& logger, const std::string& message) {
    logger.error(message);
    throw OfflineDiarizationError::processingFailed(message);
}

std::int64_t roundHalfAway(double value) { return static_cast<std::int64_t>(std::round(value)); }

}  // namespace

OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(std::shared_ptr<platform::coreml::MLModel> fbankModel,
                                                     std::shared_ptr<platform::coreml::MLModel> embeddingModel,
                                                     PLDATransform pldaTransform, OfflineDiarizerConfig config)
    : fbankModel_(std::move(fbankModel)),
      embeddingModel_(std::move(embeddingModel)),
      pldaTransform_(std::move(pldaTransform)),
      config_(std::move(config)),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    const auto& fbankDescription = fbankModel_->modelDescription();
    const auto& embeddingDescription = embeddingModel_->modelDescription();
    const auto* audio = find(fbankDescription.inputDescriptionsByName, fbankInputName);
    if (audio == nullptr || !audio->multiArrayConstraint) {
        failConstruction(logger_, "FBANK model is missing `audio` multiarray input; required for offline pipeline");
    }
    const std::int64_t window = windowSamples();
    audioSampleCount_ = std::max<std::int64_t>(1, std::min(resolveElementCount(audio->multiArrayConstraint, window), window));
    fbankInputShape_ = sanitizedShape(audio->multiArrayConstraint,
                                      rankedFallback(std::max<std::int64_t>(dimensionHint(audio->multiArrayConstraint), 3),
                                                     audioSampleCount_));
    const auto* features = find(fbankDescription.outputDescriptionsByName, fbankOutputName);
    if (features == nullptr || features->type != MLFeatureType::multiArray) {
        failConstruction(logger_, "FBANK model missing `fbank_features` multiarray output");
    }
    const auto* consumed = find(embeddingDescription.inputDescriptionsByName, fbankFeatureName);
    if (consumed == nullptr || consumed->type != MLFeatureType::multiArray) {
        failConstruction(logger_, "Embedding model missing `fbank_features` multiarray input");
    }
    const auto* weights = find(embeddingDescription.inputDescriptionsByName, weightInputName);
    if (weights == nullptr || !weights->multiArrayConstraint) {
        failConstruction(logger_, "Embedding model missing `weights` multiarray input");
    }
    weightFrameCount_ = std::max<std::int64_t>(1, resolveElementCount(weights->multiArrayConstraint, 589));
    weightInputShape_ = sanitizedShape(
        weights->multiArrayConstraint,
        rankedFallback(std::max<std::int64_t>(dimensionHint(weights->multiArrayConstraint), 2), weightFrameCount_));
    modelBatchLimit_ = std::clamp<std::int64_t>(config_.embedding.batchSize, 1, 32);
    if (find(embeddingDescription.outputDescriptionsByName, embeddingOutputName) == nullptr) {
        failConstruction(logger_, "Embedding model missing `embedding` multiarray output");
    }
    logger_.debug("Offline embedding configured with FBANK input " + fbankInputName + "[" + joined(fbankInputShape_) +
                  "] \u2192 " + fbankOutputName + "; embedding consumes " + fbankFeatureName + " + " + weightInputName +
                  "[" + joined(weightInputShape_) + "] (frames=" + std::to_string(weightFrameCount_) +
                  "), maxBatch=" + std::to_string(modelBatchLimit_) + ", output=" + embeddingOutputName);
}

std::int64_t OfflineEmbeddingExtractor::windowSamples() const { return config_.samplesPerWindow(); }

std::int64_t OfflineEmbeddingExtractor::resolveElementCount(const Constraint& constraint, std::int64_t fallback) {
    if (!constraint || constraint->shape.empty()) return fallback;
    const auto& shape = constraint->shape;
    if (shape.back() >= 1) return shape.back();
    if (shape.size() >= 2 && shape[shape.size() - 2] >= 1) return shape[shape.size() - 2];
    return fallback;
}

std::int64_t OfflineEmbeddingExtractor::dimensionHint(const Constraint& constraint) {
    if (!constraint) return 0;
    const auto& enumerated = constraint->shapeConstraint.enumeratedShapes;
    if (!enumerated.empty() && !enumerated.front().empty()) return static_cast<std::int64_t>(enumerated.front().size());
    if (!constraint->shape.empty()) return static_cast<std::int64_t>(constraint->shape.size());
    return static_cast<std::int64_t>(constraint->shapeConstraint.sizeRangeForDimension.size());
}

std::vector<std::int64_t> OfflineEmbeddingExtractor::sanitizedShape(const std::vector<std::int64_t>& shape,
                                                                    const std::vector<std::int64_t>& fallback) {
    std::vector<std::int64_t> result = shape.empty() ? fallback : shape;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (!shape.empty() && result[i] < 1) result[i] = fallbackAt(fallback, i);
        result[i] = std::max<std::int64_t>(1, result[i]);
    }
    return result;
}

std::vector<std::int64_t> OfflineEmbeddingExtractor::sanitizedShape(const Constraint& constraint,
                                                                    const std::vector<std::int64_t>& fallback) {
    if (constraint) {
        const auto& enumerated = constraint->shapeConstraint.enumeratedShapes;
        if (!enumerated.empty() && !enumerated.front().empty()) return sanitizedShape(enumerated.front(), fallback);
        if (!constraint->shape.empty()) return sanitizedShape(constraint->shape, fallback);
        const auto& ranges = constraint->shapeConstraint.sizeRangeForDimension;
        if (!ranges.empty()) {
            std::vector<std::int64_t> shape;
            for (std::size_t i = 0; i < ranges.size(); ++i) {
                const std::int64_t lower = ranges[i].first >= 1 ? ranges[i].first : fallbackAt(fallback, i);
                shape.push_back(std::max<std::int64_t>(1, lower));
            }
            return shape;
        }
    }
    return sanitizedShape(std::vector<std::int64_t>{}, fallback);
}

MLMultiArray OfflineEmbeddingExtractor::preparedInput(const std::vector<std::int64_t>& shape, const float* values,
                                                      std::int64_t count) const {
    MLMultiArray array = memoryOptimizer_->createAlignedArray(shape, MLMultiArrayDataType::float32);
    // Aligned arrays pad only their inner rows; these inputs fill one row.
    const std::int64_t n = std::max<std::int64_t>(0, std::min(array.count(), count));
    if (n > 0) std::memcpy(array.dataPointer(), values, static_cast<std::size_t>(n) * sizeof(float));
    return array;
}

MLMultiArray OfflineEmbeddingExtractor::prepareFbankInput(const float* chunk, std::int64_t length) const {
    return preparedInput(fbankInputShape_, chunk, std::min(audioSampleCount_, length));
}

MLMultiArray OfflineEmbeddingExtractor::prepareWeightsInput(const std::vector<float>& weights) const {
    return preparedInput(weightInputShape_, weights.data(),
                         std::min(weightFrameCount_, static_cast<std::int64_t>(weights.size())));
}

std::vector<MLMultiArray> OfflineEmbeddingExtractor::runFbankBatch(const std::vector<MLMultiArray>& audioArrays) const {
    if (audioArrays.empty()) return {};
    std::vector<platform::coreml::MLDictionaryFeatureProvider> providers;
    for (const MLMultiArray& array : audioArrays) {
        providers.emplace_back(std::map<std::string, MLFeatureValue>{{fbankInputName, MLFeatureValue(array)}});
    }
    const auto results = fbankModel_->predictions(platform::coreml::MLArrayBatchProvider(std::move(providers)));
    if (results.size() != audioArrays.size()) {
        throw OfflineDiarizationError::processingFailed("FBANK batch produced " + std::to_string(results.size()) +
                                                        " outputs for " + std::to_string(audioArrays.size()) + " inputs");
    }
    std::vector<MLMultiArray> features;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto value = results[i].featureValue(fbankOutputName);
        const auto array = value ? value->multiArrayValue() : std::nullopt;
        if (!array) {
            throw OfflineDiarizationError::processingFailed("FBANK model missing " + fbankOutputName +
                                                            " output at batch index " + std::to_string(i));
        }
        features.push_back(*array);
    }
    return features;
}

MLMultiArray OfflineEmbeddingExtractor::runFbankModel(const MLMultiArray& audioArray) const {
    const auto results = runFbankBatch({audioArray});
    if (results.empty()) throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    return results.front();
}

std::vector<float> OfflineEmbeddingExtractor::runEmbeddingModel(const MLMultiArray& fbankFeatures,
                                                                const MLMultiArray& weightsArray) const {
    const ZeroCopyDiarizerFeatureProvider input(
        {{fbankFeatureName, MLFeatureValue(fbankFeatures)}, {weightInputName, MLFeatureValue(weightsArray)}});
    const auto output = embeddingModel_->prediction(input);
    const auto value = output.featureValue(embeddingOutputName);
    const auto array = value ? value->multiArrayValue() : std::nullopt;
    if (!array) throw OfflineDiarizationError::processingFailed("Embedding model missing " + embeddingOutputName + " output");
    return floatElements(*array);
}

std::vector<float> OfflineEmbeddingExtractor::embedSpan(const AudioSampleSource& audioSource, double startSeconds,
                                                        double endSeconds) const {
    const auto rate = static_cast<double>(config_.segmentation.sampleRate);
    const std::int64_t window = windowSamples();
    const std::int64_t start = std::max<std::int64_t>(0, roundHalfAway(startSeconds * rate));
    const std::int64_t end = std::min(audioSource.sampleCount(), roundHalfAway(endSeconds * rate));
    const std::int64_t length = std::min(end - start, window);
    if (length < 1) {
        throw OfflineDiarizationError::processingFailed("embedSpan: empty span [" + shortestText(startSeconds) + "s, " +
                                                        shortestText(endSeconds) + "s)");
    }
    std::vector<float> buffer(static_cast<std::size_t>(window), 0.0f);
    audioSource.copySamples(buffer.data(), start, length);
    const MLMultiArray features = runFbankModel(prepareFbankInput(buffer.data(), length));
    const std::int64_t active = std::max<std::int64_t>(
        1, std::min(weightFrameCount_, roundHalfAway(double(length) / double(window) * double(weightFrameCount_))));
    std::vector<float> weights(static_cast<std::size_t>(weightFrameCount_), 0.0f);
    std::fill(weights.begin(), weights.begin() + active, 1.0f);
    return runEmbeddingModel(features, prepareWeightsInput(weights));
}

}  // namespace tidewater
