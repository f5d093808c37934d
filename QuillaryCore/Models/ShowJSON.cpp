// The JSON form of a show, carried over from its YAML entry so that both
// forms share one set of keys and one decoder.
#include "QuillaryCore/Models/Show.hpp"

#include "Platform/YAML/Node.hpp"
#include "Platform/YAML/ScalarResolution.hpp"

namespace quillary {
namespace {

using platform::yaml::Node;
using platform::yaml::ScalarType;

nlohmann::ordered_json scalarToJSON(const Node& node) {
    const std::string& text = node.scalarText();
    switch (node.scalarType()) {
        case ScalarType::null: return nullptr;
        case ScalarType::boolean: return platform::yaml::parseBoolean(text).value_or(false);
        case ScalarType::integer: return platform::yaml::parseInteger(text).value_or(0);
        case ScalarType::real: return platform::yaml::parseReal(text).value_or(0.0);
        case ScalarType::text: return text;
    }
    return text;
}

nlohmann::ordered_json nodeToJSON(const Node& node) {
    if (node.isScalar()) return scalarToJSON(node);
    if (node.isSequence()) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const Node& item : node.items()) array.push_back(nodeToJSON(item));
        return array;
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : node.entries()) object[key] = nodeToJSON(value);
    return object;
}

Node jsonToNode(const nlohmann::json& json) {
    if (json.is_object()) {
        Node mapping = Node::mapping();
        for (const auto& [key, value] : json.items()) mapping.set(key, jsonToNode(value));
        return mapping;
    }
    if (json.is_array()) {
        Node sequence = Node::sequence();
        for (const auto& item : json) sequence.append(jsonToNode(item));
        return sequence;
    }
    if (json.is_null()) return Node::null();
    if (json.is_boolean()) return Node::boolean(json.get<bool>());
    if (json.is_number_integer()) return Node::integer(json.get<std::int64_t>());
    if (json.is_number()) return Node::real(json.get<double>());
    return Node::text(json.get<std::string>());
}

}  // namespace

nlohmann::ordered_json Show::toJSON() const { return nodeToJSON(toYAML()); }

Show Show::fromJSON(const nlohmann::json& json) { return fromYAML(jsonToNode(json), {}); }

}  // namespace quillary
