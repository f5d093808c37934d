#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateValue.hpp"

#include <cmath>

#include <fmt/format.h>

namespace hollowfen::tokenizers {
namespace {

std::string pythonFloat(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) out += fmt::format("\\u{:04x}", c);
            else out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string pythonString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "'";
}

}  // namespace

TemplateValue TemplateValue::none() {
    TemplateValue value;
    value.kind_ = Kind::none;
    return value;
}

TemplateValue TemplateValue::boolean(bool b) {
    TemplateValue value;
    value.kind_ = Kind::boolean;
    value.boolean_ = b;
    return value;
}

TemplateValue TemplateValue::integer(std::int64_t i) {
    TemplateValue value;
    value.kind_ = Kind::integer;
    value.integer_ = i;
    return value;
}

TemplateValue TemplateValue::number(double d) {
    TemplateValue value;
    value.kind_ = Kind::number;
    value.number_ = d;
    return value;
}

TemplateValue TemplateValue::string(std::string s) {
    TemplateValue value;
    value.kind_ = Kind::string;
    value.string_ = std::move(s);
    return value;
}

TemplateValue TemplateValue::array(Array values) {
    TemplateValue value;
    value.kind_ = Kind::array;
    value.array_ = std::make_shared<Array>(std::move(values));
    return value;
}

TemplateValue TemplateValue::object(Object members) {
    TemplateValue value;
    value.kind_ = Kind::object;
    value.object_ = std::make_shared<Object>(std::move(members));
    return value;
}

TemplateValue TemplateValue::fromJSON(const nlohmann::ordered_json& json) {
    switch (json.type()) {
    case nlohmann::ordered_json::value_t::null: return none();
    case nlohmann::ordered_json::value_t::boolean: return boolean(json.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer: return integer(json.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_unsigned: return integer(static_cast<std::int64_t>(json.get<std::uint64_t>()));
    case nlohmann::ordered_json::value_t::number_float: return number(json.get<double>());
    case nlohmann::ordered_json::value_t::string: return string(json.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
        Array values;
        for (const auto& element : json) values.push_back(fromJSON(element));
        return array(std::move(values));
    }
    case nlohmann::ordered_json::value_t::object: {
        Object members;
        for (const auto& [key, element] : json.items()) members.emplace_back(key, fromJSON(element));
        return object(std::move(members));
    }
    default: return {};
    }
}

bool TemplateValue::truthy() const {
    switch (kind_) {
    case Kind::undefined:
    case Kind::none: return false;
    case Kind::boolean: return boolean_;
    case Kind::integer: return integer_ != 0;
    case Kind::number: return number_ != 0;
    case Kind::string: return !string_.empty();
    case Kind::array: return !array_->empty();
    case Kind::object: return !object_->empty();
    }
    return false;
}

TemplateValue TemplateValue::member(const std::string& key) const {
    if (kind_ != Kind::object) return {};
    for (const auto& [name, value] : *object_) {
        if (name == key) return value;
    }
    return {};
}

void TemplateValue::setMember(const std::string& key, TemplateValue value) const {
    for (auto& [name, existing] : *object_) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    object_->emplace_back(key, std::move(value));
}

std::string TemplateValue::text() const {
    switch (kind_) {
    case Kind::undefined: return "";
    case Kind::none: return "None";
    case Kind::boolean: return boolean_ ? "True" : "False";
    case Kind::integer: return std::to_string(integer_);
    case Kind::number: return pythonFloat(number_);
    case Kind::string: return string_;
    case Kind::array: {
        std::string out = "[";
        for (std::size_t i = 0; i < array_->size(); ++i) {
            if (i > 0) out += ", ";
            const TemplateValue& element = (*array_)[i];
            out += element.kind_ == Kind::string ? pythonString(element.string_) : element.text();
        }
        return out + "]";
    }
    case Kind::object: {
        std::string out = "{";
        for (std::size_t i = 0; i < object_->size(); ++i) {
            if (i > 0) out += ", ";
            const auto& [key, element] = (*object_)[i];
            out += pythonString(key) + ": " + (element.kind_ == Kind::string ? pythonString(element.string_) : element.text());
        }
        return out + "}";
    }
    }
    return "";
}

std::string TemplateValue::json() const {
    switch (kind_) {
    case Kind::undefined:
    case Kind::none: return "null";
    case Kind::boolean: return boolean_ ? "true" : "false";
    case Kind::integer: return std::to_string(integer_);
    case Kind::number: return pythonFloat(number_);
    case Kind::string: return jsonString(string_);
    case Kind::array: {
        std::string out = "[";
        for (std::size_t i = 0; i < array_->size(); ++i) out += (i > 0 ? ", " : "") + (*array_)[i].json();
        return out + "]";
    }
    case Kind::object: {
        std::string out = "{";
        for (std::size_t i = 0; i < object_->size(); ++i) {
            out += (i > 0 ? ", " : "") + jsonString((*object_)[i].first) + ": " + (*object_)[i].second.json();
        }
        return out + "}";
    }
    }
    return "null";
}

bool TemplateValue::operator==(const TemplateValue& other) const {
    if (isNumber() && other.isNumber()) return asNumber() == other.asNumber();
    if (kind_ == Kind::boolean && other.isNumber()) return static_cast<double>(boolean_) == other.asNumber();
    if (isNumber() && other.kind_ == Kind::boolean) return other == *this;
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::undefined:
    case Kind::none: return true;
    case Kind::boolean: return boolean_ == other.boolean_;
    case Kind::string: return string_ == other.string_;
    case Kind::array: return *array_ == *other.array_;
    case Kind::object: return *object_ == *other.object_;
    default: return false;
    }
}

}  // namespace hollowfen::tokenizers
