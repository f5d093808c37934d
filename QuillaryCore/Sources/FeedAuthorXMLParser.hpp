#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/XML/SAXParser.hpp"

namespace quillary {

// The channel's author: `itunes:author`, else the `itunes:owner`'s
// `itunes:name`, else `managingEditor`; empty when none has text. Ordinary
// text only, no CDATA.
class FeedAuthorXMLParser : private platform::xml::SAXDelegate {
public:
    explicit FeedAuthorXMLParser(std::string_view bytes) : bytes_(bytes) {}
    std::string parse();

private:
    void startElement(const std::string& name, const platform::xml::XMLAttributes&) override;
    void endElement(const std::string& name) override;
    void characters(std::string_view text) override;

    std::string_view bytes_;
    std::string itunesAuthor_;
    std::string itunesOwnerName_;
    std::string managingEditor_;
    bool insideItem_ = false;
    bool insideOwner_ = false;
    std::optional<std::string> capturing_;
    std::string buffer_;
};

}  // namespace quillary
