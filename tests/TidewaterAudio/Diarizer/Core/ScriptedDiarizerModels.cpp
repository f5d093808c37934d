#include "tests/TidewaterAudio/Diarizer/Core/ScriptedDiarizerModels.hpp"

#include <cmath>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"

namespace diarizertests {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

std::vector<float> denseValues(const MLMultiArray& array) {
    std::vector<float> values(static_cast<std::size_t>(array.count()));
    for (std::int64_t i = 0; i < array.count(); ++i) values[i] = static_cast<float>(array.value(i));
    return values;
}

float frameMean(const std::vector<float>& samples, std::int64_t frame) {
    double sum = 0;
    for (std::int64_t i = frame * hop; i < (frame + 1) * hop; ++i) sum += samples[i];
    return static_cast<float>(sum / hop);
}

bool near(float value, float marker) { return std::fabs(value - marker) < 0.01f; }

MLMultiArray segmentsArray(const std::function<int(std::int64_t)>& classOfFrame) {
    MLMultiArray segments({1, frames, 7}, MLMultiArrayDataType::float32);
    for (std::int64_t f = 0; f < frames; ++f) segments.setValue({0, f, classOfFrame(f)}, 1.0);
    return segments;
}

std::shared_ptr<ScriptedModel> segmentationNamed(Script script) {
    auto model = std::make_shared<ScriptedModel>(std::move(script));
    platform::coreml::MLFeatureDescription output;
    output.name = "segments";
    platform::coreml::MLMultiArrayConstraint constraint;
    constraint.shape = {1, frames, 7};
    output.multiArrayConstraint = constraint;
    model->description.outputDescriptionsByName["segments"] = output;
    return model;
}

}  // namespace

platform::coreml::MLDictionaryFeatureProvider ScriptedModel::prediction(
    const platform::coreml::MLFeatureProvider& input, const platform::coreml::MLPredictionOptions&) const {
    Inputs inputs;
    for (const std::string& name : input.featureNames()) {
        if (const auto array = input.featureValue(name)->multiArrayValue()) inputs[name] = denseValues(*array);
    }
    calls.push_back(inputs);
    return platform::coreml::MLDictionaryFeatureProvider(script_(inputs));
}

std::set<std::string> ScriptedModel::inputNames() const {
    std::set<std::string> names;
    for (const auto& [name, description] : description.inputDescriptionsByName) names.insert(name);
    return names;
}

std::shared_ptr<ScriptedModel> markerSegmentation() { return segmentationNamed(markerSegmentationScript()); }

Script markerSegmentationScript() {
    return [](const Inputs& inputs) {
        const std::vector<float>& audio = inputs.at("audio");
        return std::map<std::string, MLMultiArray>{{"segments", segmentsArray([&](std::int64_t f) {
                                                        const float mean = frameMean(audio, f);
                                                        if (near(mean, 0.5f) || near(mean, 0.125f)) return 1;
                                                        if (near(mean, 0.25f) || near(mean, 0.375f)) return 2;
                                                        if (near(mean, 0.75f)) return 4;
                                                        return 0;
                                                    })}};
    };
}

std::shared_ptr<ScriptedModel> alwaysSpeakingSegmentation() {
    return segmentationNamed([](const Inputs&) {
        return std::map<std::string, MLMultiArray>{{"segments", segmentsArray([](std::int64_t) { return 1; })}};
    });
}

std::vector<float> voice(std::size_t axis) {
    std::vector<float> v(256, 0.0f);
    v[axis] = 1.0f;
    return v;
}

std::shared_ptr<ScriptedModel> markerEmbedding() {
    return std::make_shared<ScriptedModel>([](const Inputs& inputs) {
        const std::vector<float>& waveform = inputs.at("waveform");
        const std::vector<float>& mask = inputs.at("mask");
        const auto maskFrames = static_cast<std::int64_t>(mask.size() / 3);
        double sum = 0, weight = 0;
        for (std::int64_t f = 0; f < maskFrames && f < frames; ++f) {
            sum += mask[f] * frameMean(waveform, f);
            weight += mask[f];
        }
        const float mean = weight > 0 ? static_cast<float>(sum / weight) : 0.0f;
        std::size_t axis = 2;
        if (near(mean, 0.5f) || near(mean, 0.375f)) axis = 0;
        if (near(mean, 0.25f) || near(mean, 0.125f)) axis = 1;
        MLMultiArray embedding({3, 256}, MLMultiArrayDataType::float32);
        embedding.setValue({0, static_cast<std::int64_t>(axis)}, 1.0);
        return std::map<std::string, MLMultiArray>{{"embedding", embedding}};
    });
}

std::shared_ptr<ScriptedModel> constantEmbedding() {
    return std::make_shared<ScriptedModel>([](const Inputs&) {
        MLMultiArray embedding({3, 256}, MLMultiArrayDataType::float32);
        embedding.setValue({0, 0}, 1.0);
        return std::map<std::string, MLMultiArray>{{"embedding", embedding}};
    });
}

tidewater::DiarizerModels scriptedModels(std::shared_ptr<ScriptedModel> segmentation,
                                         std::shared_ptr<ScriptedModel> embedding) {
    return tidewater::DiarizerModels{std::move(segmentation), std::move(embedding), 0.25};
}

void appendMarker(std::vector<float>& audio, double seconds, float marker, std::int64_t sampleRate) {
    audio.insert(audio.end(), static_cast<std::size_t>(std::llround(seconds * static_cast<double>(sampleRate))), marker);
}

}  // namespace diarizertests

namespace diarizertests {

void appendFrames(std::vector<float>& audio, std::int64_t count, float marker) {
    audio.insert(audio.end(), static_cast<std::size_t>(count * hop), marker);
}

}  // namespace diarizertests
