#pragma once

#include <string>
#include <vector>

#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Node.hpp"

namespace quillary {

// One configured webhook endpoint. The signing secret itself lives in the
// keychain under `id`; files the program writes hold an empty `secret`.
struct WebhookEntry {
    std::vector<std::string> events;
    std::string kind;
    std::string target;
    bool enabled;
    std::string id;
    std::string secret;
    // "raw", "slack" or "discord".
    std::string format;

    // Missing keys take their defaults, a missing id a fresh UUID. Throws
    // platform::yaml::DecodingError for a value of the wrong type.
    static WebhookEntry fromYAML(const platform::yaml::Node& node, const platform::yaml::CodingPath& path);
    // All seven keys, in the order of the fields.
    platform::yaml::Node toYAML() const;

    bool operator==(const WebhookEntry&) const = default;
};

}  // namespace quillary
