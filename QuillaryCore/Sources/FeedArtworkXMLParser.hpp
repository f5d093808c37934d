#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/XML/SAXParser.hpp"

namespace quillary {

// The channel image: `itunes:image` href, else the RSS `image` url, else the
// Atom `logo`, else `icon`; the first value of each wins. No CDATA.
class FeedArtworkXMLParser : private platform::xml::SAXDelegate {
public:
    explicit FeedArtworkXMLParser(std::string_view bytes) : bytes_(bytes) {}
    std::string parse();

private:
    void startElement(const std::string& name, const platform::xml::XMLAttributes& attributes) override;
    void endElement(const std::string& name) override;
    void characters(std::string_view text) override;

    std::string_view bytes_;
    std::string itunesImageHref_;
    std::string rssImageURL_;
    std::string atomLogo_;
    std::string atomIcon_;
    bool insideItem_ = false;
    bool insideImage_ = false;
    std::optional<std::string> capturing_;
    std::string buffer_;
};

}  // namespace quillary
