#include "QuillaryCore/Instagram/InstagramURL.hpp"

#include <array>
#include <vector>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {
namespace {

// The path components of an Instagram link, or none for another site.
std::optional<std::vector<std::string>> instagramPath(std::string_view link) {
    std::string_view rest = link;
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        std::string name = platform::unicode::lowercased(rest.substr(0, scheme));
        if (name != "http" && name != "https") return std::nullopt;
        rest.remove_prefix(scheme + 3);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::size_t hostEnd = rest.find('/');
    std::string host = platform::unicode::lowercased(rest.substr(0, hostEnd));
    if (host != "instagram.com" && host != "www.instagram.com" && host != "m.instagram.com") return std::nullopt;
    std::vector<std::string> components;
    if (hostEnd == std::string_view::npos) return components;
    rest.remove_prefix(hostEnd);
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) components.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// First path components that are pages of the site, not accounts.
bool isSitePage(const std::string& component) {
    static const std::array<std::string_view, 7> pages{"explore", "accounts", "direct", "about", "legal", "developer",
                                                       "web"};
    for (std::string_view page : pages) {
        if (component == page) return true;
    }
    return false;
}

std::string accountName(std::string name) {
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    return platform::unicode::lowercased(name);
}

}  // namespace

std::optional<InstagramURL> InstagramURL::parse(std::string_view link) {
    auto path = instagramPath(platform::unicode::trimmingWhitespaceAndNewlines(link));
    if (!path || path->empty()) return std::nullopt;
    const std::vector<std::string>& parts = *path;
    const std::string& first = parts[0];
    if ((first == "reel" || first == "reels") && parts.size() > 1) return InstagramURL{Kind::reel, parts[1]};
    if ((first == "p" || first == "tv") && parts.size() > 1) return InstagramURL{Kind::post, parts[1]};
    if (first == "stories") {
        if (parts.size() < 2) return std::nullopt;
        return InstagramURL{Kind::story, accountName(parts[1])};
    }
    if (isSitePage(first)) return std::nullopt;
    if (parts.size() > 2 && (parts[1] == "reel" || parts[1] == "p")) {
        return InstagramURL{parts[1] == "reel" ? Kind::reel : Kind::post, parts[2]};
    }
    return InstagramURL{Kind::profile, accountName(first)};
}

}  // namespace quillary
