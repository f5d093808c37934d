// The JSON form of a show, carried over from its YAML entry so that both
// forms share one set of keys and one decoder.
#include "QuillaryCore/Models/Show.hpp"

#include "QuillaryCore/Models/NodeJSON.hpp"

namespace quillary {

nlohmann::ordered_json Show::toJSON() const { return NodeJSON::toJSON(toYAML()); }

Show Show::fromJSON(const nlohmann::json& json) { return fromYAML(NodeJSON::toNode(json), {}); }

}  // namespace quillary
