#include "QuillaryCore/YouTube/YouTubeURL.hpp"

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {
namespace {

struct LinkParts {
    std::string host;
    std::string path;
    std::string query;
};

// "https://host/path?query#fragment"; the scheme may be left out.
std::optional<LinkParts> splitLink(std::string_view link) {
    std::string_view rest = link;
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        std::string name = platform::unicode::lowercased(rest.substr(0, scheme));
        if (name != "http" && name != "https") return std::nullopt;
        rest.remove_prefix(scheme + 3);
    }
    if (auto fragment = rest.find('#'); fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    std::size_t hostEnd = rest.find_first_of("/?");
    LinkParts parts;
    parts.host = platform::unicode::lowercased(rest.substr(0, hostEnd));
    if (hostEnd == std::string_view::npos) return parts;
    rest.remove_prefix(hostEnd);
    std::size_t queryStart = rest.find('?');
    parts.path = std::string(rest.substr(0, queryStart));
    if (queryStart != std::string_view::npos) parts.query = std::string(rest.substr(queryStart + 1));
    return parts;
}

std::string queryValue(const std::string& query, std::string_view name) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        std::string_view pair = std::string_view(query).substr(start, end - start);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

// The first path component after `prefix`, or empty.
std::string componentAfter(const std::string& path, std::string_view prefix) {
    if (!path.starts_with(prefix)) return "";
    std::string rest = path.substr(prefix.size());
    return rest.substr(0, rest.find('/'));
}

bool isYouTubeHost(const std::string& host) {
    return host == "youtube.com" || host == "www.youtube.com" || host == "m.youtube.com" ||
           host == "music.youtube.com";
}

std::optional<YouTubeURL> classify(const LinkParts& parts) {
    using Kind = YouTubeURL::Kind;
    if (parts.host == "youtu.be") {
        std::string id = componentAfter(parts.path, "/");
        if (id.empty()) return std::nullopt;
        return YouTubeURL{Kind::video, id};
    }
    if (!isYouTubeHost(parts.host)) return std::nullopt;
    if (std::string handle = componentAfter(parts.path, "/@"); !handle.empty()) return YouTubeURL{Kind::handle, handle};
    if (std::string id = componentAfter(parts.path, "/channel/"); !id.empty()) return YouTubeURL{Kind::channelID, id};
    for (std::string_view prefix : {"/c/", "/user/"}) {
        if (std::string name = componentAfter(parts.path, prefix); !name.empty()) {
            return YouTubeURL{Kind::channelURL, name};
        }
    }
    if (std::string id = componentAfter(parts.path, "/shorts/"); !id.empty()) return YouTubeURL{Kind::video, id};
    if (parts.path == "/watch") {
        if (std::string id = queryValue(parts.query, "v"); !id.empty()) return YouTubeURL{Kind::video, id};
    }
    if (parts.path == "/playlist") {
        if (std::string list = queryValue(parts.query, "list"); !list.empty()) return YouTubeURL{Kind::playlist, list};
    }
    return std::nullopt;
}

}  // namespace

std::optional<YouTubeURL> YouTubeURL::parse(std::string_view link) {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(link);
    auto parts = splitLink(trimmed);
    if (!parts) return std::nullopt;
    return classify(*parts);
}

}  // namespace quillary
