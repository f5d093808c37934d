#include "QuillaryCore/Ingest/OPMLParser.hpp"

#include <set>

#include "Platform/Http/UrlComponents.hpp"
#include "Platform/XML/SAXParser.hpp"

namespace quillary {

namespace {

class OutlineCollector : public platform::xml::SAXDelegate {
public:
    void startElement(const std::string& name, const platform::xml::XMLAttributes& attributes) override {
        if (name != "outline") return;
        std::optional<std::string> feedURL = platform::xml::attribute(attributes, "xmlUrl");
        if (!feedURL || feedURL->empty()) return;
        std::optional<std::string> title = platform::xml::attribute(attributes, "text");
        if (!title) title = platform::xml::attribute(attributes, "title");
        feeds.push_back({title ? *title : OPMLParser::deriveFromURL(*feedURL), *feedURL});
    }

    std::vector<OPMLFeed> feeds;
};

std::vector<OPMLFeed> firstOfEachFeedURL(const std::vector<OPMLFeed>& feeds) {
    std::set<std::string> seen;
    std::vector<OPMLFeed> unique;
    for (const OPMLFeed& feed : feeds) {
        if (seen.insert(feed.feedURL).second) unique.push_back(feed);
    }
    return unique;
}

}  // namespace

std::vector<OPMLFeed> OPMLParser::parse(std::string_view bytes) {
    OutlineCollector collector;
    platform::xml::parseXML(bytes, collector);
    return firstOfEachFeedURL(collector.feeds);
}

std::string OPMLParser::deriveFromURL(const std::string& feedURL) {
    std::optional<platform::http::UrlComponents> url = platform::http::UrlComponents::parse(feedURL);
    if (!url) return feedURL;

    std::string_view path = url->path;
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.empty()) {
        std::string component = platform::http::percentDecoded(last);
        std::size_t dot = component.find_last_of('.');
        if (dot == std::string::npos || dot == 0) return component;
        return component.substr(0, dot);
    }
    if (url->host && !url->host->empty()) return *url->host;
    return feedURL;
}

}  // namespace quillary
