#include "Susurrant/Core/Models/FeatureInput.hpp"

namespace susurrant {

using platform::coreml::MLFeatureValue;

std::set<std::string> FeatureInput::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : arrays_) names.insert(entry.first);
    return names;
}

std::optional<MLFeatureValue> FeatureInput::featureValue(const std::string& name) const {
    auto found = arrays_.find(name);
    if (found == arrays_.end()) return std::nullopt;
    return MLFeatureValue(found->second);
}

}  // namespace susurrant
