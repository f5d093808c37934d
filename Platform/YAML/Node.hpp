#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/YAML/ScalarResolution.hpp"

namespace platform::yaml {

enum class ScalarStyle { any, plain, singleQuoted, doubleQuoted, literal, folded };

// One node of a YAML document. Scalars keep their text and style as read, so
// a quoted "09:00" stays text; mappings keep their keys in order.
class Node {
public:
    enum class Kind { scalar, sequence, mapping };
    using Entry = std::pair<std::string, Node>;

    // A scalar as it stands in a document, resolved by its text and style.
    static Node scalar(std::string text, ScalarStyle style = ScalarStyle::plain);
    // A scalar read with an explicit standard tag (!!str, !!int …).
    static Node taggedScalar(std::string text, ScalarStyle style, ScalarType tag);

    // Values to write; each reads back as the same type and value.
    static Node text(std::string value);
    static Node boolean(bool value);
    static Node integer(std::int64_t value);
    static Node real(double value);
    static Node null();
    // Text written plain as it is, e.g. a date-time that YAML 1.1 readers
    // take as a timestamp; it must read back as text under our rule.
    static Node plainText(std::string value);
    static Node sequence(std::vector<Node> items = {});
    static Node mapping();

    Kind kind() const { return kind_; }
    bool isScalar() const { return kind_ == Kind::scalar; }
    bool isSequence() const { return kind_ == Kind::sequence; }
    bool isMapping() const { return kind_ == Kind::mapping; }
    bool isNull() const { return isScalar() && scalarType() == ScalarType::null; }

    // Scalars only.
    const std::string& scalarText() const { return text_; }
    ScalarStyle style() const { return style_; }
    ScalarType scalarType() const;
    bool isTagged() const { return tagged_; }

    // Sequences only.
    const std::vector<Node>& items() const { return items_; }
    void append(Node item) { items_.push_back(std::move(item)); }

    // Mappings only. `set` replaces the value of an existing key in place and
    // appends a new key at the end.
    const std::vector<Entry>& entries() const { return entries_; }
    void set(std::string key, Node value);
    const Node* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    bool operator==(const Node&) const = default;

private:
    Kind kind_ = Kind::scalar;
    std::string text_;
    ScalarStyle style_ = ScalarStyle::plain;
    bool tagged_ = false;
    ScalarType tag_ = ScalarType::text;
    std::vector<Node> items_;
    std::vector<Entry> entries_;
};

std::string_view kindName(const Node& node);

}  // namespace platform::yaml
