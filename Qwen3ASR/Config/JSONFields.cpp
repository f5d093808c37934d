#include "Qwen3ASR/Config/JSONFields.hpp"

#include "Qwen3ASR/Config/ConfigDecodingError.hpp"

namespace qwen3asr::JSONFields {

namespace {

const nlohmann::json& required(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) throw ConfigDecodingError::typeMismatch(key, "a value inside an object");
    auto found = object.find(key);
    if (found == object.end()) throw ConfigDecodingError::keyNotFound(key);
    return *found;
}

std::int64_t asInteger(const nlohmann::json& value, const std::string& key) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    throw ConfigDecodingError::typeMismatch(key, "a whole number");
}

float asNumber(const nlohmann::json& value, const std::string& key) {
    if (value.is_number()) return value.get<float>();
    throw ConfigDecodingError::typeMismatch(key, "a number");
}

}  // namespace

std::int64_t integer(const nlohmann::json& object, const std::string& key) {
    return asInteger(required(object, key), key);
}

float number(const nlohmann::json& object, const std::string& key) { return asNumber(required(object, key), key); }

std::string text(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json& value = required(object, key);
    if (!value.is_string()) throw ConfigDecodingError::typeMismatch(key, "a text");
    return value.get<std::string>();
}

bool boolean(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json& value = required(object, key);
    if (!value.is_boolean()) throw ConfigDecodingError::typeMismatch(key, "true or false");
    return value.get<bool>();
}

const nlohmann::json& object(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json& value = required(object, key);
    if (!value.is_object()) throw ConfigDecodingError::typeMismatch(key, "an object");
    return value;
}

const nlohmann::json* optional(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json* value = optional(object, key);
    if (!value) return std::nullopt;
    return asInteger(*value, key);
}

std::optional<float> optionalNumber(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json* value = optional(object, key);
    if (!value) return std::nullopt;
    return asNumber(*value, key);
}

}  // namespace qwen3asr::JSONFields
