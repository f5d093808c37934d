#include "QuillaryCore/Sources/FeedTitleXMLParser.hpp"

#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {

std::string FeedTitleXMLParser::parse() {
    platform::xml::parseXML(bytes_, *this);
    return feedTitle_;
}

void FeedTitleXMLParser::startElement(const std::string& name, const platform::xml::XMLAttributes&) {
    if (name == "item" || name == "entry") insideItem_ = true;
    if (name == "title" && !insideItem_ && feedTitle_.empty()) {
        insideTitle_ = true;
        buffer_.clear();
    }
}

void FeedTitleXMLParser::endElement(const std::string& name) {
    if (name == "item" || name == "entry") insideItem_ = false;
    if (name == "title" && insideTitle_) {
        feedTitle_ = platform::unicode::trimmingWhitespaceAndNewlines(buffer_);
        insideTitle_ = false;
    }
}

void FeedTitleXMLParser::characters(std::string_view text) {
    if (insideTitle_) buffer_ += text;
}

}  // namespace quillary
