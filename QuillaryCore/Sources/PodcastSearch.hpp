#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Security/RedirectValidatingSession.hpp"

namespace quillary {

// One show found in the podcast directory. Its identity is its feed URL.
struct PodcastSearchResult {
    std::string title;
    std::string author;
    std::string feedURL;  // never empty
    std::optional<std::string> artworkURL;
    std::optional<std::int64_t> collectionID;
    std::optional<std::int64_t> episodeCount;
    std::optional<std::string> genre;
    std::optional<std::string> releaseDate;  // as the directory writes it
    std::optional<std::string> country;
    std::optional<bool> isExplicit;

    const std::string& id() const { return feedURL; }
    bool operator==(const PodcastSearchResult&) const = default;
};

// Podcasts by name from the public directory (the iTunes Search API).
namespace PodcastSearch {

inline constexpr const char* searchHost = "https://itunes.apple.com/search";
inline constexpr std::int64_t maxResponseBytes = 2'000'000;

// Hits in the directory's order; a blank term gives none without a request.
// Throws URLSafetyError and the fetch's errors; the status is not examined.
// `endpoint` is the search address, the public one unless a test says so.
std::vector<PodcastSearchResult> search(const std::string& term, int limit, const std::string& country,
                                        double timeoutSeconds, const RedirectValidatingSession& session,
                                        const std::string& endpoint = searchHost, std::stop_token stop = {});

// Any body that is not the expected JSON gives an empty list.
std::vector<PodcastSearchResult> parse(std::string_view body);
std::optional<bool> explicitness(const std::optional<std::string>& text);

}  // namespace PodcastSearch

}  // namespace quillary
