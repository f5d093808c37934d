#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerModels.hpp"
#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace diarizertests {

constexpr std::int64_t frames = 589;
constexpr std::int64_t hop = 270;

// Every input of one prediction, read back densely row by row.
using Inputs = std::map<std::string, std::vector<float>>;
using Script = std::function<std::map<std::string, platform::coreml::MLMultiArray>(const Inputs& inputs)>;

// A network answered by a script, keeping the inputs of every call.
class ScriptedModel : public tidewater::PredictionModel {
public:
    explicit ScriptedModel(Script script) : script_(std::move(script)) {}
    platform::coreml::MLDictionaryFeatureProvider prediction(
        const platform::coreml::MLFeatureProvider& input,
        const platform::coreml::MLPredictionOptions& options) const override;
    std::set<std::string> inputNames() const override;
    const platform::coreml::MLModelDescription& modelDescription() const override { return description; }

    platform::coreml::MLModelDescription description;
    mutable std::vector<Inputs> calls;

private:
    Script script_;
};

// The segmentation of "marker" audio: frame f (samples f·270 …) takes the
// class its mean sample value names: 0.5 → class 1 (local speaker 0), 0.25
// → class 2 (speaker 1), 0.75 → class 4 (both), 0.125 → class 1, 0.375 →
// class 2; anything else class 0. It declares segments as [1, 589, 7].
std::shared_ptr<ScriptedModel> markerSegmentation();
Script markerSegmentationScript();
// Every frame class 1, whatever the audio.
std::shared_ptr<ScriptedModel> alwaysSpeakingSegmentation();
// The voice of the masked marker audio: mean 0.5 or 0.375 → voice 0, 0.25
// or 0.125 → voice 1, otherwise voice 2 (a 256-value unit vector along that
// axis).
std::shared_ptr<ScriptedModel> markerEmbedding();
// Voice 0 whatever the input.
std::shared_ptr<ScriptedModel> constantEmbedding();
std::vector<float> voice(std::size_t axis);

tidewater::DiarizerModels scriptedModels(std::shared_ptr<ScriptedModel> segmentation,
                                         std::shared_ptr<ScriptedModel> embedding);

// `seconds` of marker value `marker` at 16 kHz appended to `audio`.
void appendMarker(std::vector<float>& audio, double seconds, float marker, std::int64_t sampleRate = 16000);
// `count` whole frames (270 samples each) of `marker`.
void appendFrames(std::vector<float>& audio, std::int64_t count, float marker);

}  // namespace diarizertests
