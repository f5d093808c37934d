#pragma once

#include <optional>
#include <set>
#include <string>

#include "Platform/CoreML/MLFeatureValue.hpp"

namespace platform::coreml {

// A set of named values, as a prediction takes and returns them.
class MLFeatureProvider {
public:
    virtual ~MLFeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    virtual std::optional<MLFeatureValue> featureValue(const std::string& name) const = 0;
};

}  // namespace platform::coreml
