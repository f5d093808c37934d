#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace susurrant {

// The arrays one prediction takes, under the exact feature names of the
// model file; any other name, in whatever letter case, answers none.
class FeatureInput : public platform::coreml::MLFeatureProvider {
public:
    std::set<std::string> featureNames() const override;
    std::optional<platform::coreml::MLFeatureValue> featureValue(const std::string& name) const override;

protected:
    explicit FeatureInput(std::map<std::string, platform::coreml::MLMultiArray> arrays) : arrays_(std::move(arrays)) {}
    const platform::coreml::MLMultiArray& array(const std::string& name) const { return arrays_.at(name); }

private:
    std::map<std::string, platform::coreml::MLMultiArray> arrays_;
};

}  // namespace susurrant
