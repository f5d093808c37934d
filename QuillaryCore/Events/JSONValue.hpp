#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Errors/Error.hpp"

namespace quillary {

enum class JSONValueErrorCode {
    cannotDecode,    // the JSON holds something that is none of the six kinds
    nonFiniteNumber, // NaN or an infinity, which JSON cannot write
};

class JSONValueError : public platform::Error {
public:
    explicit JSONValueError(JSONValueErrorCode code);
    JSONValueErrorCode code() const { return code_; }
    // The case name: cannotDecode or nonFiniteNumber.
    std::string logDescription() const override;

private:
    JSONValueErrorCode code_;
};

// One JSON value of an event payload. Every number is held as a double; an
// object keeps no member order.
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue>;
    enum class Kind { string, number, boolean, array, object, null };

    JSONValue() = default;  // null
    JSONValue(std::nullptr_t) {}
    JSONValue(std::string text) : value_(std::move(text)) {}
    JSONValue(const char* text) : value_(std::string(text)) {}
    JSONValue(double number) : value_(number) {}
    JSONValue(int number) : value_(static_cast<double>(number)) {}
    JSONValue(bool flag) : value_(flag) {}
    JSONValue(Array elements) : value_(std::move(elements)) {}
    JSONValue(Object members) : value_(std::move(members)) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    // Each throws std::bad_variant_access when the value is of another kind.
    const std::string& asString() const { return std::get<std::string>(value_); }
    double asNumber() const { return std::get<double>(value_); }
    bool asBool() const { return std::get<bool>(value_); }
    const Array& asArray() const { return std::get<Array>(value_); }
    const Object& asObject() const { return std::get<Object>(value_); }

    // Throws JSONValueError for a number that is not finite.
    nlohmann::json toJSON() const;
    // Tries null, boolean, number, string, array, object in that order, so
    // true stays a boolean and 1 a number. Throws JSONValueError otherwise.
    static JSONValue fromJSON(const nlohmann::json& json);

    bool operator==(const JSONValue&) const = default;

private:
    // Alternatives in the order of Kind.
    std::variant<std::string, double, bool, Array, Object, std::nullptr_t> value_ = nullptr;
};

}  // namespace quillary
