#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

enum class MLFeatureType { invalid, int64, double_, string, multiArray, state };

// One named input or output value: a multi-array, or a plain number or text.
class MLFeatureValue {
public:
    MLFeatureValue() = default;
    explicit MLFeatureValue(MLMultiArray array) : value_(std::move(array)) {}
    static MLFeatureValue withInt64(std::int64_t value);
    static MLFeatureValue withDouble(double value);
    static MLFeatureValue withString(std::string value);

    MLFeatureType type() const;
    std::optional<MLMultiArray> multiArrayValue() const;
    std::int64_t int64Value() const;
    double doubleValue() const;
    std::string stringValue() const;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, MLMultiArray> value_;
};

}  // namespace platform::coreml
