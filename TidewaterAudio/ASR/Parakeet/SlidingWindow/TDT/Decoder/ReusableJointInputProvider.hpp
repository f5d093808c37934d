#pragma once

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// The joint network's inputs over two buffers refilled in place each step.
class ReusableJointInputProvider : public platform::coreml::MLFeatureProvider {
public:
    ReusableJointInputProvider(platform::coreml::MLMultiArray encoderStep, platform::coreml::MLMultiArray decoderStep)
        : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {}

    std::set<std::string> featureNames() const override { return {"encoder_step", "decoder_step"}; }
    std::optional<platform::coreml::MLFeatureValue> featureValue(const std::string& name) const override {
        if (name == "encoder_step") return platform::coreml::MLFeatureValue(encoderStep_);
        if (name == "decoder_step") return platform::coreml::MLFeatureValue(decoderStep_);
        return std::nullopt;
    }

private:
    platform::coreml::MLMultiArray encoderStep_;
    platform::coreml::MLMultiArray decoderStep_;
};

}  // namespace tidewater
