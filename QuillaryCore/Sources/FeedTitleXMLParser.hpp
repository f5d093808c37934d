#pragma once

#include <string>
#include <string_view>

#include "Platform/XML/SAXParser.hpp"

namespace quillary {

// The first channel-level `title` with text (an `image` title counts when it
// comes first). Ordinary text only: a title given as CDATA reads as empty.
class FeedTitleXMLParser : private platform::xml::SAXDelegate {
public:
    explicit FeedTitleXMLParser(std::string_view bytes) : bytes_(bytes) {}
    std::string parse();

private:
    void startElement(const std::string& name, const platform::xml::XMLAttributes&) override;
    void endElement(const std::string& name) override;
    void characters(std::string_view text) override;

    std::string_view bytes_;
    std::string feedTitle_;
    bool insideItem_ = false;
    bool insideTitle_ = false;
    std::string buffer_;
};

}  // namespace quillary
