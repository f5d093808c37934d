#pragma once

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace tidewater::testing {

// A prediction network whose projection holds the fed token in every
// element, and whose state counts its runs.
class ScriptedDecoder : public PredictionModel {
public:
    platform::coreml::MLDictionaryFeatureProvider prediction(
        const platform::coreml::MLFeatureProvider& input,
        const platform::coreml::MLPredictionOptions& options) const override;
    std::set<std::string> inputNames() const override { return {"targets", "target_length", "h_in", "c_in"}; }

    mutable std::vector<std::int64_t> fedTokens;
    bool omitDecoderOutput = false;
};

struct JointStep {
    std::int64_t frame;
    // The label whose projection the step saw.
    std::int64_t label;
};

struct JointAnswer {
    std::int64_t token;
    float probability;
    std::int64_t durationBin;
    std::optional<std::vector<std::int64_t>> topKIds;
    std::optional<std::vector<float>> topKLogits;
};

// A joint network answered by a script of (frame, label), read back from
// an encoder output whose frame f holds the value f everywhere.
class ScriptedJoint : public PredictionModel {
public:
    explicit ScriptedJoint(std::function<JointAnswer(const JointStep&)> script) : script_(std::move(script)) {}
    platform::coreml::MLDictionaryFeatureProvider prediction(
        const platform::coreml::MLFeatureProvider& input,
        const platform::coreml::MLPredictionOptions& options) const override;
    std::set<std::string> inputNames() const override { return {"encoder_step", "decoder_step"}; }

    mutable std::vector<JointStep> steps;
    // Extra or replacement outputs, for the error cases.
    std::map<std::string, platform::coreml::MLMultiArray> overrides;
    std::set<std::string> omitted;

private:
    std::function<JointAnswer(const JointStep&)> script_;
};

// [1, hidden, frames], frame f filled with f.
platform::coreml::MLMultiArray frameNumberedEncoderOutput(std::int64_t frames, std::int64_t hidden,
                                                          bool timeMajor = false);

}  // namespace tidewater::testing
