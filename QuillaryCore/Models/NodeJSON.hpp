#pragma once

#include <nlohmann/json.hpp>

#include "Platform/YAML/Node.hpp"

// The bridge between the YAML coding of a record and its JSON form, so that a
// record written to JSON uses the keys, values and decoder of its YAML file.
namespace quillary::NodeJSON {

// Mappings keep their key order; scalars become the JSON type they resolve to.
nlohmann::ordered_json toJSON(const platform::yaml::Node& node);
// Each JSON value becomes the YAML value that reads back as the same type.
platform::yaml::Node toNode(const nlohmann::json& json);

}  // namespace quillary::NodeJSON
