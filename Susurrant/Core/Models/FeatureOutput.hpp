#pragma once

#include <optional>
#include <set>
#include <string>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"

namespace susurrant {

// What one prediction gave, read by feature name.
class FeatureOutput : public platform::coreml::MLFeatureProvider {
public:
    explicit FeatureOutput(platform::coreml::MLDictionaryFeatureProvider features) : provider(std::move(features)) {}

    std::set<std::string> featureNames() const override { return provider.featureNames(); }
    std::optional<platform::coreml::MLFeatureValue> featureValue(const std::string& name) const override {
        return provider.featureValue(name);
    }

    platform::coreml::MLDictionaryFeatureProvider provider;

protected:
    // Throws WhisperError::decodingFailed naming the feature the model lacks.
    platform::coreml::MLMultiArray required(const std::string& name) const;
    std::optional<platform::coreml::MLMultiArray> optional(const std::string& name) const;
};

}  // namespace susurrant
