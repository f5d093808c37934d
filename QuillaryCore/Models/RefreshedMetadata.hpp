#pragma once

#include <optional>
#include <string>

namespace quillary {

// Show metadata fetched again from its source; absent what the source did
// not give.
struct RefreshedMetadata {
    std::optional<std::string> title{};
    std::optional<std::string> author{};
    std::optional<std::string> artworkURL{};
    std::optional<std::string> handle{};

    bool operator==(const RefreshedMetadata&) const = default;
};

}  // namespace quillary
