#include "Platform/CoreML/MLFeatureValue.hpp"

namespace platform::coreml {

MLFeatureValue MLFeatureValue::withInt64(std::int64_t value) {
    MLFeatureValue feature;
    feature.value_ = value;
    return feature;
}

MLFeatureValue MLFeatureValue::withDouble(double value) {
    MLFeatureValue feature;
    feature.value_ = value;
    return feature;
}

MLFeatureValue MLFeatureValue::withString(std::string value) {
    MLFeatureValue feature;
    feature.value_ = std::move(value);
    return feature;
}

MLFeatureValue MLFeatureValue::withDictionary(MLDictionary value) {
    MLFeatureValue feature;
    feature.value_ = std::move(value);
    return feature;
}

MLFeatureType MLFeatureValue::type() const {
    switch (value_.index()) {
        case 1: return MLFeatureType::int64;
        case 2: return MLFeatureType::double_;
        case 3: return MLFeatureType::string;
        case 4: return MLFeatureType::multiArray;
        case 5: return MLFeatureType::dictionary;
        default: return MLFeatureType::invalid;
    }
}

std::optional<MLMultiArray> MLFeatureValue::multiArrayValue() const {
    if (const auto* array = std::get_if<MLMultiArray>(&value_)) return *array;
    return std::nullopt;
}

std::int64_t MLFeatureValue::int64Value() const {
    if (const auto* number = std::get_if<std::int64_t>(&value_)) return *number;
    if (const auto* number = std::get_if<double>(&value_)) return static_cast<std::int64_t>(*number);
    return 0;
}

double MLFeatureValue::doubleValue() const {
    if (const auto* number = std::get_if<double>(&value_)) return *number;
    if (const auto* number = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*number);
    return 0;
}

std::string MLFeatureValue::stringValue() const {
    if (const auto* text = std::get_if<std::string>(&value_)) return *text;
    return {};
}

MLDictionary MLFeatureValue::dictionaryValue() const {
    if (const auto* dictionary = std::get_if<MLDictionary>(&value_)) return *dictionary;
    return {};
}

}  // namespace platform::coreml
