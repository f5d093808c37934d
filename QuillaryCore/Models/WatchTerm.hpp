#pragma once

#include <string>

#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Node.hpp"

namespace quillary {

// One keyword-watch term as the settings keep it.
struct WatchTerm {
    std::string id;
    std::string term;
    bool isRegex = false;
    bool enabled = true;
    bool notify = false;
    // ISO 8601 in UTC.
    std::string createdAt;

    // All six keys are required. Throws platform::yaml::DecodingError.
    static WatchTerm fromYAML(const platform::yaml::Node& node, const platform::yaml::CodingPath& path);
    platform::yaml::Node toYAML() const;

    bool operator==(const WatchTerm&) const = default;
};

}  // namespace quillary
