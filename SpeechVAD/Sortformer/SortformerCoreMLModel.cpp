#include "SpeechVAD/Sortformer/SortformerCoreMLModel.hpp"

#include <algorithm>

#include "SpeechVAD/Loading/ModelLoading.hpp"

namespace speechvad {
namespace {

namespace coreml = platform::coreml;

coreml::MLMultiArray makeMultiArray(const std::vector<float>& values, std::vector<std::int64_t> shape) {
    coreml::MLMultiArray array(std::move(shape), coreml::MLMultiArrayDataType::float32);
    const auto copied = std::min<std::size_t>(values.size(), static_cast<std::size_t>(array.count()));
    std::copy_n(values.begin(), copied, static_cast<float*>(array.dataPointer()));
    return array;
}

coreml::MLMultiArray length(std::int64_t value) {
    return coreml::MLMultiArray({1}, coreml::MLMultiArrayDataType::int32, static_cast<double>(value));
}

coreml::MLMultiArray output(const coreml::MLFeatureProvider& outputs, const std::string& name) {
    return ModelLoading::outputArray(outputs, name, "Sortformer", "the model gave no array named " + name);
}

std::vector<float> floats(const coreml::MLMultiArray& array) {
    std::vector<float> values(static_cast<std::size_t>(array.count()));
    for (std::int64_t i = 0; i < array.count(); ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    return values;
}

// The second-to-last dimension, where the frames are counted.
std::optional<std::int64_t> frameDimension(const coreml::MLMultiArray& array) {
    const auto& shape = array.shape();
    if (shape.size() < 2) return std::nullopt;
    return shape[shape.size() - 2];
}

}  // namespace

SortformerCoreMLModel::SortformerCoreMLModel(std::shared_ptr<coreml::MLModel> model, const SortformerConfig& config)
    : model_(std::move(model)), config_(config) {}

SortformerOutput SortformerCoreMLModel::predict(const std::vector<float>& chunk, std::int64_t chunkLength,
                                                const std::vector<float>& spkcache, std::int64_t spkcacheLength,
                                                const std::vector<float>& fifo, std::int64_t fifoLength) const {
    const coreml::MLDictionaryFeatureProvider inputs(std::map<std::string, coreml::MLMultiArray>{
        {"chunk", makeMultiArray(chunk, {1, chunkFrames, config_.nMels})},
        {"chunk_lengths", length(chunkLength)},
        {"spkcache", makeMultiArray(spkcache, {1, spkcacheFrames, featureDim})},
        {"spkcache_lengths", length(spkcacheLength)},
        {"fifo", makeMultiArray(fifo, {1, fifoFrames, featureDim})},
        {"fifo_lengths", length(fifoLength)},
    });
    const coreml::MLDictionaryFeatureProvider outputs = model_->prediction(inputs);
    const coreml::MLMultiArray preds = output(outputs, "speaker_preds_out");
    const coreml::MLMultiArray embs = output(outputs, "chunk_pre_encoder_embs_out");
    const coreml::MLMultiArray lengths = output(outputs, "chunk_pre_encoder_lengths_out");

    SortformerOutput result;
    result.speakerPreds = floats(preds);
    result.predsFrames = frameDimension(preds).value_or(static_cast<std::int64_t>(result.speakerPreds.size()) / 4);
    result.encoderEmbs = floats(embs);
    result.validEmbFrames = static_cast<std::int32_t>(lengths.value(0));
    result.encoderEmbFrames = frameDimension(embs).value_or(result.validEmbFrames);
    return result;
}

}  // namespace speechvad
