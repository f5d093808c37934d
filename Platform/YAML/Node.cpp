#include "Platform/YAML/Node.hpp"

namespace platform::yaml {

Node Node::scalar(std::string text, ScalarStyle style) {
    Node node;
    node.text_ = std::move(text);
    node.style_ = style;
    return node;
}

Node Node::taggedScalar(std::string text, ScalarStyle style, ScalarType tag) {
    Node node = scalar(std::move(text), style);
    node.tagged_ = true;
    node.tag_ = tag;
    return node;
}

Node Node::text(std::string value) {
    ScalarStyle style = textNeedsQuotes(value) ? ScalarStyle::doubleQuoted : ScalarStyle::any;
    return taggedScalar(std::move(value), style, ScalarType::text);
}

Node Node::boolean(bool value) { return scalar(value ? "true" : "false"); }
Node Node::integer(std::int64_t value) { return scalar(formatInteger(value)); }
Node Node::real(double value) { return scalar(formatReal(value)); }
Node Node::null() { return scalar("null"); }
Node Node::plainText(std::string value) { return scalar(std::move(value), ScalarStyle::plain); }

Node Node::sequence(std::vector<Node> items) {
    Node node;
    node.kind_ = Kind::sequence;
    node.items_ = std::move(items);
    return node;
}

Node Node::mapping() {
    Node node;
    node.kind_ = Kind::mapping;
    return node;
}

ScalarType Node::scalarType() const {
    if (tagged_) return tag_;
    if (style_ == ScalarStyle::plain) return resolvePlainScalar(text_);
    return ScalarType::text;
}

void Node::set(std::string key, Node value) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

const Node* Node::find(std::string_view key) const {
    for (const Entry& entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

std::string_view kindName(const Node& node) {
    switch (node.kind()) {
        case Node::Kind::sequence: return "a list";
        case Node::Kind::mapping: return "a mapping";
        case Node::Kind::scalar: break;
    }
    switch (node.scalarType()) {
        case ScalarType::null: return "null";
        case ScalarType::boolean: return "a boolean";
        case ScalarType::integer: return "an integer";
        case ScalarType::real: return "a number with a fraction";
        case ScalarType::text: break;
    }
    return "text";
}

}  // namespace platform::yaml
