#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// Passes existing arrays to the diarizer's models without copying them.
class ZeroCopyDiarizerFeatureProvider : public platform::coreml::MLFeatureProvider {
public:
    using Features = std::map<std::string, platform::coreml::MLFeatureValue>;
    explicit ZeroCopyDiarizerFeatureProvider(Features features) : features_(std::move(features)) {}

    std::set<std::string> featureNames() const override;
    std::optional<platform::coreml::MLFeatureValue> featureValue(const std::string& name) const override;

    static std::optional<ZeroCopyDiarizerFeatureProvider> chain(const platform::coreml::MLFeatureProvider& source,
                                                                const std::string& outputName,
                                                                const std::string& inputName,
                                                                Features additionalFeatures = {});
    // One provider of "waveform" and "mask" per pair, as many as the shorter list.
    static std::vector<ZeroCopyDiarizerFeatureProvider> batchProvider(
        const std::vector<platform::coreml::MLMultiArray>& waveforms,
        const std::vector<platform::coreml::MLMultiArray>& masks);

private:
    Features features_;
};

}  // namespace tidewater
