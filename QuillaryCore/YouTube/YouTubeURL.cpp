#include "QuillaryCore/YouTube/YouTubeURL.hpp"


#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {
namespace {

using platform::http::UrlComponents;

constexpr std::string_view kWebHost = "youtube.com";
constexpr std::string_view kShortHost = "youtu.be";

const platform::unicode::Regex& videoIDPattern() {
    static const platform::unicode::Regex pattern(R"(^[\w-]{11}$)");
    return pattern;
}

const platform::unicode::Regex& channelIDPattern() {
    static const platform::unicode::Regex pattern(R"(^UC[\w-]{22}$)");
    return pattern;
}

std::string normalisedHost(const std::optional<UrlComponents>& parts) {
    if (!parts || !parts->host) return "";
    std::string host = platform::unicode::lowercased(*parts->host);
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

bool isWebHost(const std::string& host) {
    return host == kWebHost || host == "m." + std::string(kWebHost) || host == "music." + std::string(kWebHost);
}

std::string queryValue(const UrlComponents& parts, std::string_view name) {
    auto item = parts.firstQueryItem(name);
    return item && item->value ? *item->value : "";
}

std::string firstPiece(std::string_view text) {
    return std::string(text.substr(0, text.find('/')));
}

std::optional<YouTubeURL> webLink(const UrlComponents& parts, const std::string& input) {
    using Kind = YouTubeURL::Kind;
    const std::string& path = parts.path;
    if (path.starts_with("/playlist")) {
        std::string list = queryValue(parts, "list");
        if (list.empty()) return std::nullopt;
        return YouTubeURL{Kind::playlist, list};
    }
    if (path.starts_with("/watch")) {
        std::string id = queryValue(parts, "v");
        if (!YouTubeURL::isVideoID(id)) return std::nullopt;
        return YouTubeURL{Kind::video, id};
    }
    if (path.starts_with("/channel/")) {
        std::string id = firstPiece(std::string_view(path).substr(9));
        if (!YouTubeURL::isChannelID(id)) return std::nullopt;
        return YouTubeURL{Kind::channelID, id};
    }
    if (path.starts_with("/@")) {
        std::string handle = firstPiece(std::string_view(path).substr(2));
        if (!handle.empty()) return YouTubeURL{Kind::handle, handle};
    }
    if (path.starts_with("/c/") || path.starts_with("/user/")) return YouTubeURL{Kind::channelURL, input};
    return std::nullopt;
}

std::optional<YouTubeURL> bareHandle(const std::string& input) {
    std::string rest = input.starts_with("@") ? input.substr(1) : input;
    if (rest.empty() || rest.find('/') != std::string::npos) return std::nullopt;
    for (const std::string& character : platform::unicode::graphemeClusters(rest)) {
        if (platform::unicode::isWhitespace(character)) return std::nullopt;
    }
    return YouTubeURL{YouTubeURL::Kind::channelURL, "https://www." + std::string(kWebHost) + "/@" + rest};
}

std::optional<YouTubeURL> classify(const std::string& input) {
    auto parts = UrlComponents::parse(input);
    std::string host = normalisedHost(parts);
    if (host == kShortHost) {
        std::string_view path = parts->path;
        while (path.starts_with("/")) path.remove_prefix(1);
        std::string id = firstPiece(path);
        if (!YouTubeURL::isVideoID(id)) return std::nullopt;
        return YouTubeURL{YouTubeURL::Kind::video, id};
    }
    if (isWebHost(host)) return webLink(*parts, input);
    if (!host.empty()) return std::nullopt;
    return bareHandle(input);
}

bool isPlaylistCharacter(const std::string& character) {
    return platform::unicode::isLetter(character) || platform::unicode::isNumber(character) || character == "_" ||
           character == "-";
}

}  // namespace

YouTubeURLError::YouTubeURLError(std::string input)
    : platform::Error("\"" + input + "\" is not a YouTube video, channel, handle or playlist link."),
      input_(std::move(input)) {}

YouTubeURL YouTubeURL::parse(std::string_view text) {
    std::string input = platform::unicode::trimmingWhitespace(text);
    if (auto link = classify(input)) return *link;
    throw YouTubeURLError(input);
}

std::string YouTubeURL::rssURL(std::string_view channelID) {
    return "https://www." + std::string(kWebHost) + "/feeds/videos.xml?channel_id=" + std::string(channelID);
}

std::string YouTubeURL::rssURLForPlaylist(std::string_view playlistID) {
    return "https://www." + std::string(kWebHost) + "/feeds/videos.xml?playlist_id=" + std::string(playlistID);
}

std::string YouTubeURL::channelID(std::string_view feedURL) {
    std::string trimmed = platform::unicode::trimmingWhitespace(feedURL);
    if (trimmed.empty()) return "";
    auto parts = UrlComponents::parse(trimmed);
    if (!parts) return "";
    auto item = parts->firstQueryItem("channel_id");
    return item && item->value ? *item->value : "";
}

bool YouTubeURL::isVideoID(std::string_view text) { return videoIDPattern().matchesWhole(text); }
bool YouTubeURL::isChannelID(std::string_view text) { return channelIDPattern().matchesWhole(text); }

std::string rawValue(YouTubeURL::Kind kind) {
    switch (kind) {
        case YouTubeURL::Kind::video: return "video";
        case YouTubeURL::Kind::channelID: return "channel_id";
        case YouTubeURL::Kind::handle: return "handle";
        case YouTubeURL::Kind::channelURL: return "channel_url";
        case YouTubeURL::Kind::playlist: return "playlist";
    }
    return "";
}

std::optional<YouTubeURL::Kind> youTubeURLKind(std::string_view text) {
    for (auto kind : {YouTubeURL::Kind::video, YouTubeURL::Kind::channelID, YouTubeURL::Kind::handle,
                      YouTubeURL::Kind::channelURL, YouTubeURL::Kind::playlist}) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

std::optional<std::string> YouTubePlaylistURL::playlistID(std::string_view text) {
    auto parts = UrlComponents::parse(platform::unicode::trimmingWhitespaceAndNewlines(text));
    if (!parts || !parts->host) return std::nullopt;
    std::string host = platform::unicode::lowercased(*parts->host);
    if (host.find(kWebHost) == std::string::npos && host.find(kShortHost) == std::string::npos) return std::nullopt;
    auto item = parts->firstQueryItem("list");
    if (!item || !item->value) return std::nullopt;
    std::string value = platform::unicode::trimmingWhitespace(*item->value);
    if (value.empty()) return std::nullopt;
    for (const std::string& character : platform::unicode::graphemeClusters(value)) {
        if (!isPlaylistCharacter(character)) return std::nullopt;
    }
    return value;
}

std::string YouTubeURLError::logDescription() const { return "unrecognised(\"" + input_ + "\")"; }

}  // namespace quillary
