#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillary {

// What a video link sent from the web browser does.
enum class YouTubeLinkAction { openAndExtract, queueSilently };

inline constexpr std::array<YouTubeLinkAction, 2> allYouTubeLinkActions{YouTubeLinkAction::openAndExtract,
                                                                       YouTubeLinkAction::queueSilently};

// "open_and_extract", "queue_silently".
std::string_view rawValue(YouTubeLinkAction action);
// Exact match, case included; none for any other text.
std::optional<YouTubeLinkAction> youTubeLinkActionFromRawValue(std::string_view text);

}  // namespace quillary
