#pragma once

#include <optional>
#include <string_view>

namespace quillary {

// What a followed show is read from. The text form is what the `source` key
// of watchlist.yaml holds; one-off shows may hold other platform words there,
// which are kept as they are and have no kind.
enum class ShowSourceKind {
    podcast,
    youtube,
    instagram,
    ytdlp,
    local,
};

std::string_view rawValue(ShowSourceKind kind);
// Exactly one of the five lower-case texts; anything else gives no value.
std::optional<ShowSourceKind> showSourceKindFromRawValue(std::string_view text);

}  // namespace quillary
