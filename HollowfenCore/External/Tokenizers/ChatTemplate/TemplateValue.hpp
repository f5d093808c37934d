#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace hollowfen::tokenizers {

// A value of the chat-template language: undefined, none, a boolean, an
// integer, a float, a string, a list or a mapping (keys in insertion
// order). Lists and mappings are shared, so a namespace changed inside a
// loop is changed outside it too.
class TemplateValue {
public:
    enum class Kind { undefined, none, boolean, integer, number, string, array, object };
    using Array = std::vector<TemplateValue>;
    using Object = std::vector<std::pair<std::string, TemplateValue>>;

    TemplateValue() = default;
    static TemplateValue none();
    static TemplateValue boolean(bool value);
    static TemplateValue integer(std::int64_t value);
    static TemplateValue number(double value);
    static TemplateValue string(std::string value);
    static TemplateValue array(Array values = {});
    static TemplateValue object(Object members = {});
    static TemplateValue fromJSON(const nlohmann::ordered_json& json);

    Kind kind() const { return kind_; }
    bool isUndefined() const { return kind_ == Kind::undefined; }
    bool isNumber() const { return kind_ == Kind::integer || kind_ == Kind::number; }
    bool truthy() const;

    bool asBoolean() const { return boolean_; }
    std::int64_t asInteger() const { return kind_ == Kind::number ? static_cast<std::int64_t>(number_) : integer_; }
    double asNumber() const { return kind_ == Kind::integer ? static_cast<double>(integer_) : number_; }
    const std::string& asString() const { return string_; }
    Array& asArray() const { return *array_; }
    Object& asObject() const { return *object_; }

    // The member `key` of a mapping; undefined when absent.
    TemplateValue member(const std::string& key) const;
    void setMember(const std::string& key, TemplateValue value) const;

    // As `{{ value }}` prints it (Python's forms: True, None, ['a']).
    std::string text() const;
    // As Python's json.dumps prints it, non-ASCII kept.
    std::string json() const;
    bool operator==(const TemplateValue& other) const;

private:
    Kind kind_ = Kind::undefined;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double number_ = 0;
    std::string string_;
    std::shared_ptr<Array> array_;
    std::shared_ptr<Object> object_;
};

}  // namespace hollowfen::tokenizers
