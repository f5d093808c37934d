#pragma once

#include <optional>
#include <string>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"

namespace tidewater {

// Hands existing feature values to a model without copying them.
class ZeroCopyFeatureProvider : public platform::coreml::MLDictionaryFeatureProvider {
public:
    using MLDictionaryFeatureProvider::MLDictionaryFeatureProvider;

    // One model's output passed on as the next model's input.
    static std::optional<ZeroCopyFeatureProvider> chain(const platform::coreml::MLFeatureProvider& source,
                                                        const std::string& outputName, const std::string& inputName) {
        auto value = source.featureValue(outputName);
        if (!value) return std::nullopt;
        return ZeroCopyFeatureProvider(std::map<std::string, platform::coreml::MLFeatureValue>{{inputName, *value}});
    }
};

}  // namespace tidewater
