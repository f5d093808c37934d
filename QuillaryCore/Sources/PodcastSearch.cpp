#include "QuillaryCore/Sources/PodcastSearch.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"

namespace quillary::PodcastSearch {
namespace {

using nlohmann::json;

std::optional<std::string> text(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::int64_t> wholeNumber(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    double value = found->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<PodcastSearchResult> resultFrom(const json& hit) {
    if (!hit.is_object()) return std::nullopt;
    auto feed = text(hit, "feedUrl");
    if (!feed || feed->empty()) return std::nullopt;
    PodcastSearchResult result;
    result.feedURL = *feed;
    result.title = text(hit, "collectionName").value_or("");
    result.author = text(hit, "artistName").value_or("");
    result.artworkURL = text(hit, "artworkUrl600");
    if (!result.artworkURL) result.artworkURL = text(hit, "artworkUrl100");
    result.collectionID = wholeNumber(hit, "collectionId");
    result.episodeCount = wholeNumber(hit, "trackCount");
    result.genre = text(hit, "primaryGenreName");
    result.releaseDate = text(hit, "releaseDate");
    result.country = text(hit, "country");
    auto explicitText = text(hit, "collectionExplicitness");
    if (!explicitText) explicitText = text(hit, "trackExplicitness");
    result.isExplicit = explicitness(explicitText);
    return result;
}

}  // namespace

std::vector<PodcastSearchResult> search(const std::string& term, int limit, const std::string& country,
                                        double timeoutSeconds, const RedirectValidatingSession& session,
                                        const std::string& endpoint, std::stop_token stop) {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(term);
    if (trimmed.empty()) return {};
    std::string url = endpoint + "?" +
                      platform::http::encodedQuery({{"media", "podcast"},
                                                    {"term", trimmed},
                                                    {"limit", std::to_string(std::clamp(limit, 1, 200))},
                                                    {"country", country}});
    std::string safe = URLSafety::safeURL(url, false, session.policy());
    return parse(URLSafety::boundedData(safe, maxResponseBytes, timeoutSeconds, std::nullopt, session, std::move(stop)));
}

std::vector<PodcastSearchResult> parse(std::string_view body) {
    json document = json::parse(body, nullptr, false);
    if (!document.is_object()) return {};
    auto results = document.find("results");
    if (results == document.end() || !results->is_array()) return {};
    std::vector<PodcastSearchResult> hits;
    for (const json& hit : *results) {
        if (auto result = resultFrom(hit)) hits.push_back(std::move(*result));
    }
    return hits;
}

std::optional<bool> explicitness(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string lower = platform::unicode::lowercased(*text);
    if (lower == "explicit") return true;
    if (lower == "cleaned" || lower == "notexplicit") return false;
    return std::nullopt;
}

}  // namespace quillary::PodcastSearch
