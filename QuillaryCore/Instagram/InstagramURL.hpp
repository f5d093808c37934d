#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// A recognised Instagram link. For profile and story links the value is the
// account name in lower case; for reels and posts the item's shortcode.
struct InstagramURL {
    enum class Kind { profile, reel, post, story };

    Kind kind;
    std::string value;

    // None for a text that is not an Instagram link.
    static std::optional<InstagramURL> parse(std::string_view link);

    bool operator==(const InstagramURL&) const = default;
};

}  // namespace quillary
