#include "QuillaryCore/Models/WatchTerm.hpp"

#include "Platform/YAML/KeyedReader.hpp"

namespace quillary {

using platform::yaml::Node;

WatchTerm WatchTerm::fromYAML(const Node& node, const platform::yaml::CodingPath& path) {
    platform::yaml::KeyedReader reader(node, path);
    WatchTerm term;
    term.id = reader.requiredText("id");
    term.term = reader.requiredText("term");
    term.isRegex = reader.requiredBoolean("isRegex");
    term.enabled = reader.requiredBoolean("enabled");
    term.notify = reader.requiredBoolean("notify");
    term.createdAt = reader.requiredText("createdAt");
    return term;
}

Node WatchTerm::toYAML() const {
    Node node = Node::mapping();
    node.set("id", Node::text(id));
    node.set("term", Node::text(term));
    node.set("isRegex", Node::boolean(isRegex));
    node.set("enabled", Node::boolean(enabled));
    node.set("notify", Node::boolean(notify));
    node.set("createdAt", Node::text(createdAt));
    return node;
}

}  // namespace quillary
