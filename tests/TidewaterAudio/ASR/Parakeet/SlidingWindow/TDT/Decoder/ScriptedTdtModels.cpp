#include "ScriptedTdtModels.hpp"

namespace tidewater::testing {
namespace {

using platform::coreml::MLDictionaryFeatureProvider;
using platform::coreml::MLFeatureValue;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

MLMultiArray inputArray(const platform::coreml::MLFeatureProvider& input, const std::string& name) {
    return *input.featureValue(name)->multiArrayValue();
}

MLMultiArray outputArray(const platform::coreml::MLPredictionOptions& options, const std::string& name,
                         std::vector<std::int64_t> shape, MLMultiArrayDataType type) {
    const auto backing = options.outputBackings.find(name);
    if (backing != options.outputBackings.end()) return backing->second;
    return MLMultiArray(std::move(shape), type);
}

}  // namespace

MLDictionaryFeatureProvider ScriptedDecoder::prediction(const platform::coreml::MLFeatureProvider& input,
                                                        const platform::coreml::MLPredictionOptions& options) const {
    const auto token = static_cast<std::int64_t>(inputArray(input, "targets").value(0));
    fedTokens.push_back(token);
    const auto hidden = inputArray(input, "h_in");
    auto hOut = outputArray(options, "h_out", hidden.shape(), MLMultiArrayDataType::float32);
    auto cOut = outputArray(options, "c_out", hidden.shape(), MLMultiArrayDataType::float32);
    hOut.setValue(0, hidden.value(0) + 1);
    cOut.setValue(0, static_cast<double>(token));
    std::map<std::string, MLFeatureValue> features{{"h_out", MLFeatureValue(hOut)}, {"c_out", MLFeatureValue(cOut)}};
    if (!omitDecoderOutput) {
        features.emplace("decoder", MLFeatureValue(MLMultiArray({1, 640, 1}, MLMultiArrayDataType::float32,
                                                                static_cast<double>(token))));
    }
    return MLDictionaryFeatureProvider(features);
}

MLDictionaryFeatureProvider ScriptedJoint::prediction(const platform::coreml::MLFeatureProvider& input,
                                                      const platform::coreml::MLPredictionOptions& options) const {
    const auto encoder = inputArray(input, "encoder_step");
    const auto decoder = inputArray(input, "decoder_step");
    JointStep step{static_cast<std::int64_t>(std::lround(encoder.value(0))),
                   static_cast<std::int64_t>(std::lround(decoder.value(0)))};
    steps.push_back(step);
    const auto answer = script_(step);
    auto token = outputArray(options, "token_id", {1, 1, 1}, MLMultiArrayDataType::int32);
    auto prob = outputArray(options, "token_prob", {1, 1, 1}, MLMultiArrayDataType::float32);
    auto duration = outputArray(options, "duration", {1, 1, 1}, MLMultiArrayDataType::int32);
    token.setValue(0, static_cast<double>(answer.token));
    prob.setValue(0, answer.probability);
    duration.setValue(0, static_cast<double>(answer.durationBin));
    std::map<std::string, MLFeatureValue> features{
        {"token_id", MLFeatureValue(token)}, {"token_prob", MLFeatureValue(prob)}, {"duration", MLFeatureValue(duration)}};
    if (answer.topKIds) {
        MLMultiArray ids({static_cast<std::int64_t>(answer.topKIds->size())}, MLMultiArrayDataType::int32);
        for (std::size_t i = 0; i < answer.topKIds->size(); ++i) ids.setValue(static_cast<std::int64_t>(i), static_cast<double>((*answer.topKIds)[i]));
        features.emplace("top_k_ids", MLFeatureValue(ids));
    }
    if (answer.topKLogits) {
        MLMultiArray logits({static_cast<std::int64_t>(answer.topKLogits->size())}, MLMultiArrayDataType::float32);
        for (std::size_t i = 0; i < answer.topKLogits->size(); ++i) logits.setValue(static_cast<std::int64_t>(i), (*answer.topKLogits)[i]);
        features.emplace("top_k_logits", MLFeatureValue(logits));
    }
    for (const auto& [name, array] : overrides) features.insert_or_assign(name, MLFeatureValue(array));
    for (const auto& name : omitted) features.erase(name);
    return MLDictionaryFeatureProvider(features);
}

MLMultiArray frameNumberedEncoderOutput(std::int64_t frames, std::int64_t hidden, bool timeMajor) {
    MLMultiArray array(timeMajor ? std::vector<std::int64_t>{1, frames, hidden} : std::vector<std::int64_t>{1, hidden, frames},
                       MLMultiArrayDataType::float32);
    for (std::int64_t f = 0; f < frames; ++f)
        for (std::int64_t h = 0; h < hidden; ++h)
            array.setValue(timeMajor ? std::vector<std::int64_t>{0, f, h} : std::vector<std::int64_t>{0, h, f},
                           static_cast<double>(f));
    return array;
}

}  // namespace tidewater::testing
