#include "QuillaryCore/Models/WebhookEntry.hpp"

#include "Platform/Identifiers/UUID.hpp"
#include "Platform/YAML/KeyedReader.hpp"

namespace quillary {

using platform::yaml::Node;

WebhookEntry WebhookEntry::fromYAML(const Node& node, const platform::yaml::CodingPath& path) {
    platform::yaml::KeyedReader reader(node, path);
    WebhookEntry entry{};
    entry.events = reader.textList("events").value_or(std::vector<std::string>{});
    entry.kind = reader.text("kind").value_or("command");
    entry.target = reader.text("target").value_or("");
    entry.enabled = reader.boolean("enabled").value_or(true);
    auto id = reader.text("id");
    entry.id = id ? *id : platform::identifiers::newUUIDString();
    entry.secret = reader.text("secret").value_or("");
    entry.format = reader.text("format").value_or("raw");
    return entry;
}

Node WebhookEntry::toYAML() const {
    Node eventNodes = Node::sequence();
    for (const std::string& event : events) eventNodes.append(Node::text(event));
    Node node = Node::mapping();
    node.set("events", std::move(eventNodes));
    node.set("kind", Node::text(kind));
    node.set("target", Node::text(target));
    node.set("enabled", Node::boolean(enabled));
    node.set("id", Node::text(id));
    node.set("secret", Node::text(secret));
    node.set("format", Node::text(format));
    return node;
}

}  // namespace quillary
