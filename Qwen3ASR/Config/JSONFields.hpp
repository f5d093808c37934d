#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qwen3asr::JSONFields {

// Strict readers for the model descriptions: every required key must be
// present with a value of the field's type (a whole number for an integer),
// else ConfigDecodingError names the key.
std::int64_t integer(const nlohmann::json& object, const std::string& key);
float number(const nlohmann::json& object, const std::string& key);
std::string text(const nlohmann::json& object, const std::string& key);
bool boolean(const nlohmann::json& object, const std::string& key);
const nlohmann::json& object(const nlohmann::json& object, const std::string& key);
// Absent when the key is missing or null.
const nlohmann::json* optional(const nlohmann::json& object, const std::string& key);
std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, const std::string& key);
std::optional<float> optionalNumber(const nlohmann::json& object, const std::string& key);

}  // namespace qwen3asr::JSONFields
