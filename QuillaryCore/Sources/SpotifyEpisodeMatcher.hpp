#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Sources/ManifestEntry.hpp"
#include "QuillaryCore/Sources/PodcastSearch.hpp"

// Fuzzy title matching of Spotify names against directory hits and feed
// items: an exact match of the normalised titles first, then the best
// token-set similarity at or above the threshold (the earliest of equals).
namespace quillary::SpotifyEpisodeMatcher {

// Case and diacritics folded; every run of non-alphanumerics one blank; trimmed.
std::string normalize(std::string_view text);
// Jaccard index of the two texts' distinct tokens; 0 when either has none.
double similarity(std::string_view a, std::string_view b);

std::optional<PodcastSearchResult> bestShow(std::string_view name, const std::vector<PodcastSearchResult>& results,
                                            double threshold);
std::optional<ManifestEntry> bestMatch(std::string_view episodeTitle, const std::vector<ManifestEntry>& entries,
                                       double threshold);

}  // namespace quillary::SpotifyEpisodeMatcher
