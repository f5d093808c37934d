#pragma once

#include <map>
#include <optional>
#include <string>

#include "Platform/CoreML/MLFeatureProvider.hpp"

namespace tidewater {

// Hands existing feature values to a model without copying them.
class ZeroCopyFeatureProvider : public platform::coreml::MLFeatureProvider {
public:
    explicit ZeroCopyFeatureProvider(std::map<std::string, platform::coreml::MLFeatureValue> features)
        : features_(std::move(features)) {}

    std::set<std::string> featureNames() const override {
        std::set<std::string> names;
        for (const auto& [name, value] : features_) names.insert(name);
        return names;
    }
    std::optional<platform::coreml::MLFeatureValue> featureValue(const std::string& name) const override {
        const auto found = features_.find(name);
        if (found == features_.end()) return std::nullopt;
        return found->second;
    }

    // One model's output passed on as the next model's input.
    static std::optional<ZeroCopyFeatureProvider> chain(const platform::coreml::MLFeatureProvider& source,
                                                        const std::string& outputName, const std::string& inputName) {
        auto value = source.featureValue(outputName);
        if (!value) return std::nullopt;
        return ZeroCopyFeatureProvider({{inputName, *value}});
    }

private:
    std::map<std::string, platform::coreml::MLFeatureValue> features_;
};

}  // namespace tidewater
