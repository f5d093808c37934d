#include "QuillaryCore/Events/JSONValue.hpp"

#include <cmath>

namespace quillary {
namespace {

const char* describe(JSONValueErrorCode code) {
    switch (code) {
        case JSONValueErrorCode::cannotDecode: return "Cannot decode JSONValue";
        case JSONValueErrorCode::nonFiniteNumber:
            return "A JSON value holds a number that is not finite (NaN or infinity), which JSON cannot write";
    }
    return "Cannot decode JSONValue";
}

}  // namespace

JSONValueError::JSONValueError(JSONValueErrorCode code) : platform::Error(describe(code)), code_(code) {}

nlohmann::json JSONValue::toJSON() const {
    switch (kind()) {
        case Kind::string: return asString();
        case Kind::number:
            if (!std::isfinite(asNumber())) throw JSONValueError(JSONValueErrorCode::nonFiniteNumber);
            return asNumber();
        case Kind::boolean: return asBool();
        case Kind::array: {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& element : asArray()) array.push_back(element.toJSON());
            return array;
        }
        case Kind::object: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : asObject()) object[key] = member.toJSON();
            return object;
        }
        case Kind::null: return nullptr;
    }
    return nullptr;
}

JSONValue JSONValue::fromJSON(const nlohmann::json& json) {
    if (json.is_null()) return JSONValue();
    if (json.is_boolean()) return JSONValue(json.get<bool>());
    if (json.is_number()) return JSONValue(json.get<double>());
    if (json.is_string()) return JSONValue(json.get<std::string>());
    if (json.is_array()) {
        Array elements;
        elements.reserve(json.size());
        for (const auto& element : json) elements.push_back(fromJSON(element));
        return JSONValue(std::move(elements));
    }
    if (json.is_object()) {
        Object members;
        for (const auto& [key, member] : json.items()) members.emplace(key, fromJSON(member));
        return JSONValue(std::move(members));
    }
    throw JSONValueError(JSONValueErrorCode::cannotDecode);
}

std::string JSONValueError::logDescription() const {
    return code_ == JSONValueErrorCode::nonFiniteNumber ? "nonFiniteNumber" : "cannotDecode";
}

}  // namespace quillary
