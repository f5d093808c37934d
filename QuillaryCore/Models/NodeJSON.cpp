#include "QuillaryCore/Models/NodeJSON.hpp"

#include "Platform/YAML/ScalarResolution.hpp"

namespace quillary::NodeJSON {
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

}  // namespace

nlohmann::ordered_json toJSON(const Node& node) {
    if (node.isScalar()) return scalarToJSON(node);
    if (node.isSequence()) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const Node& item : node.items()) array.push_back(toJSON(item));
        return array;
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : node.entries()) object[key] = toJSON(value);
    return object;
}

Node toNode(const nlohmann::json& json) {
    if (json.is_object()) {
        Node mapping = Node::mapping();
        for (const auto& [key, value] : json.items()) mapping.set(key, toNode(value));
        return mapping;
    }
    if (json.is_array()) {
        Node sequence = Node::sequence();
        for (const auto& item : json) sequence.append(toNode(item));
        return sequence;
    }
    if (json.is_null()) return Node::null();
    if (json.is_boolean()) return Node::boolean(json.get<bool>());
    if (json.is_number_integer()) return Node::integer(json.get<std::int64_t>());
    if (json.is_number()) return Node::real(json.get<double>());
    return Node::text(json.get<std::string>());
}

}  // namespace quillary::NodeJSON
