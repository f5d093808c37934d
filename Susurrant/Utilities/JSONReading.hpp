#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Susurrant/Utilities/JSONDecodingError.hpp"

// Member reads that fail the whole decode with a JSONDecodingError naming the
// member, instead of taking a default.
namespace susurrant::jsonreading {

inline const nlohmann::json& required(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "Expected an object holding \"" + key + "\".");
    }
    auto found = object.find(key);
    if (found == object.end()) {
        throw JSONDecodingError(JSONDecodingError::Kind::keyNotFound, "The member \"" + key + "\" is missing.");
    }
    return *found;
}

template <typename Value>
bool hasKind(const nlohmann::json& value) {
    if constexpr (std::is_same_v<Value, bool>) {
        return value.is_boolean();
    } else if constexpr (std::is_integral_v<Value>) {
        return value.is_number_integer();
    } else if constexpr (std::is_floating_point_v<Value>) {
        return value.is_number();
    } else if constexpr (std::is_same_v<Value, std::string>) {
        return value.is_string();
    } else {
        return true;
    }
}

template <typename Value>
Value as(const nlohmann::json& value, const std::string& key) {
    if (!hasKind<Value>(value)) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "The member \"" + key + "\" has the wrong type.");
    }
    try {
        return value.get<Value>();
    } catch (const nlohmann::json::exception&) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "The member \"" + key + "\" has the wrong type.");
    }
}

template <typename Value>
Value read(const nlohmann::json& object, const std::string& key) {
    return as<Value>(required(object, key), key);
}

// Missing or null reads as absent.
template <typename Value>
std::optional<Value> readOptional(const nlohmann::json& object, const std::string& key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return as<Value>(*found, key);
}

}  // namespace susurrant::jsonreading
