#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

enum class MLFeatureType { invalid, int64, double_, string, multiArray, dictionary, state };

// A dictionary's key: a classifier's labels are texts or whole numbers.
using MLDictionaryKey = std::variant<std::int64_t, std::string>;
using MLDictionary = std::map<MLDictionaryKey, double>;

// One named input or output value: a multi-array, a plain number or text, or
// a dictionary of numbers (a classifier's probability of each label).
class MLFeatureValue {
public:
    MLFeatureValue() = default;
    explicit MLFeatureValue(MLMultiArray array) : value_(std::move(array)) {}
    static MLFeatureValue withInt64(std::int64_t value);
    static MLFeatureValue withDouble(double value);
    static MLFeatureValue withString(std::string value);
    static MLFeatureValue withDictionary(MLDictionary value);

    MLFeatureType type() const;
    std::optional<MLMultiArray> multiArrayValue() const;
    std::int64_t int64Value() const;
    double doubleValue() const;
    std::string stringValue() const;
    // Empty when the value is not a dictionary.
    MLDictionary dictionaryValue() const;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, MLMultiArray, MLDictionary> value_;
};

}  // namespace platform::coreml
