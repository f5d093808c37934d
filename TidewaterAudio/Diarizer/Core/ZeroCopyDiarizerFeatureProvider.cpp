#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"

#include <algorithm>

namespace tidewater {

std::set<std::string> ZeroCopyDiarizerFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& [name, value] : features_) names.insert(name);
    return names;
}

std::optional<platform::coreml::MLFeatureValue> ZeroCopyDiarizerFeatureProvider::featureValue(
    const std::string& name) const {
    const auto found = features_.find(name);
    if (found == features_.end()) return std::nullopt;
    return found->second;
}

std::optional<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::chain(
    const platform::coreml::MLFeatureProvider& source, const std::string& outputName, const std::string& inputName,
    Features additionalFeatures) {
    auto value = source.featureValue(outputName);
    if (!value) return std::nullopt;
    additionalFeatures.insert_or_assign(inputName, *value);
    return ZeroCopyDiarizerFeatureProvider(std::move(additionalFeatures));
}

std::vector<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::batchProvider(
    const std::vector<platform::coreml::MLMultiArray>& waveforms,
    const std::vector<platform::coreml::MLMultiArray>& masks) {
    std::vector<ZeroCopyDiarizerFeatureProvider> providers;
    for (std::size_t i = 0; i < std::min(waveforms.size(), masks.size()); ++i)
        providers.emplace_back(Features{{"waveform", platform::coreml::MLFeatureValue(waveforms[i])},
                                        {"mask", platform::coreml::MLFeatureValue(masks[i])}});
    return providers;
}

}  // namespace tidewater
