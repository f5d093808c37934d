#include "QuillaryCore/Sources/SpotifyURL.hpp"

#include <vector>

#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary {
namespace {

std::optional<SpotifyURL::Kind> kindNamed(std::string_view word) {
    if (word == "episode") return SpotifyURL::Kind::episode;
    if (word == "show") return SpotifyURL::Kind::show;
    return std::nullopt;
}

bool isIdentifier(std::string_view text) {
    static const platform::unicode::Regex pattern("^[A-Za-z0-9]+$");
    return !text.empty() && pattern.matchesWhole(text);
}

std::optional<SpotifyURL> make(std::optional<SpotifyURL::Kind> kind, const std::string& id) {
    if (!kind || !isIdentifier(id)) return std::nullopt;
    return SpotifyURL{*kind, id};
}

std::optional<SpotifyURL> parseURI(const std::string& text) {
    std::vector<std::string> parts = StringPieces::split(text, ":");
    if (parts.size() != 3) return std::nullopt;
    return make(kindNamed(parts[1]), parts[2]);
}

std::optional<SpotifyURL> parseWeb(const std::string& text) {
    auto parts = platform::http::UrlComponents::parse(text);
    if (!parts || !parts->scheme || !parts->host) return std::nullopt;
    std::string scheme = platform::unicode::lowercased(*parts->scheme);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (platform::unicode::lowercased(*parts->host) != SpotifyURL::webHost) return std::nullopt;
    std::vector<std::string> segments;
    for (std::string& segment : StringPieces::split(parts->path, "/")) {
        if (!segment.empty()) segments.push_back(std::move(segment));
    }
    if (segments.size() < 2) return std::nullopt;
    return make(kindNamed(platform::unicode::lowercased(segments[0])), segments[1]);
}

}  // namespace

std::optional<SpotifyURL> SpotifyURL::parse(std::string_view text) {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.starts_with("spotify:")) return parseURI(trimmed);
    return parseWeb(trimmed);
}

std::string rawValue(SpotifyURL::Kind kind) { return kind == SpotifyURL::Kind::episode ? "episode" : "show"; }

}  // namespace quillary
