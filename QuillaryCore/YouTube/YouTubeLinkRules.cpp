#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

#include <set>

#include "Platform/Http/Url.hpp"
#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {

bool YouTubeLinkRules::isVideoPageURL(const std::string& url) {
    static const std::set<std::string> hosts = {"youtube.com", "www.youtube.com", "m.youtube.com", "youtu.be"};
    auto parsed = platform::http::Url::parse(url);
    if (!parsed || parsed->host.empty()) return false;
    return hosts.count(platform::unicode::lowercased(parsed->host)) > 0;
}

bool YouTubeLinkRules::mentionsYouTube(std::string_view text) {
    return text.find("youtube.com") != std::string_view::npos || text.find("youtu.be") != std::string_view::npos;
}

bool YouTubeLinkRules::isChannelHost(const std::string& host) {
    const std::string lowered = platform::unicode::lowercased(host);
    return lowered == "youtube.com" || lowered == "www.youtube.com" || lowered == "m.youtube.com";
}

bool YouTubeLinkRules::isOnYouTubeDomain(const std::string& host) {
    const std::string lowered = platform::unicode::lowercased(host);
    return lowered == "youtube.com" || lowered.ends_with(".youtube.com");
}

bool YouTubeLinkRules::isServedByYouTube(std::string_view lowercasedHost) {
    for (std::string_view marker : {"youtube.", "googlevideo.", "ytimg."}) {
        if (lowercasedHost.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace quillary
