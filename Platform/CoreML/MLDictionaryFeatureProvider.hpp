#pragma once

#include <map>
#include <string>

#include "Platform/CoreML/MLFeatureProvider.hpp"

namespace platform::coreml {

// A feature provider over a fixed map of values; also what a prediction returns.
class MLDictionaryFeatureProvider : public MLFeatureProvider {
public:
    MLDictionaryFeatureProvider() = default;
    explicit MLDictionaryFeatureProvider(std::map<std::string, MLFeatureValue> features);
    explicit MLDictionaryFeatureProvider(const std::map<std::string, MLMultiArray>& arrays);

    std::set<std::string> featureNames() const override;
    std::optional<MLFeatureValue> featureValue(const std::string& name) const override;
    const std::map<std::string, MLFeatureValue>& dictionary() const { return features_; }

private:
    std::map<std::string, MLFeatureValue> features_;
};

// Several inputs for one batch prediction.
class MLArrayBatchProvider {
public:
    MLArrayBatchProvider() = default;
    explicit MLArrayBatchProvider(std::vector<MLDictionaryFeatureProvider> providers)
        : providers_(std::move(providers)) {}
    std::size_t count() const { return providers_.size(); }
    const MLDictionaryFeatureProvider& features(std::size_t index) const { return providers_.at(index); }

private:
    std::vector<MLDictionaryFeatureProvider> providers_;
};

}  // namespace platform::coreml
