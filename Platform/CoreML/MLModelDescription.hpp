#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

// The shapes a flexible input accepts: either a list of shapes, or a range
// per dimension (upper bound -1 for unbounded).
struct MLMultiArrayShapeConstraint {
    std::vector<std::vector<std::int64_t>> enumeratedShapes;
    std::vector<std::pair<std::int64_t, std::int64_t>> sizeRangeForDimension;
};

struct MLMultiArrayConstraint {
    std::vector<std::int64_t> shape;  // the default shape; -1 where a dimension is not fixed
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    MLMultiArrayShapeConstraint shapeConstraint;
};

struct MLFeatureDescription {
    std::string name;
    MLFeatureType type = MLFeatureType::multiArray;
    bool isOptional = false;
    std::optional<MLMultiArrayConstraint> multiArrayConstraint;
};

struct MLModelDescription {
    std::map<std::string, MLFeatureDescription> inputDescriptionsByName;
    std::map<std::string, MLFeatureDescription> outputDescriptionsByName;
    std::map<std::string, MLFeatureDescription> stateDescriptionsByName;
    std::map<std::string, std::string> metadata;  // the model's user-defined metadata
};

}  // namespace platform::coreml
