#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// What a single pasted link is, stored as "youtube", "instagram", "podcast",
// "spotify" or "generic".
enum class OneOffLinkKind { youtube, instagram, podcast, spotify, generic };

std::string rawValue(OneOffLinkKind kind);
std::optional<OneOffLinkKind> oneOffLinkKind(std::string_view rawValue);

// Whether the link could also be followed as a show.
bool offersSubscribe(OneOffLinkKind kind);

}  // namespace quillary
