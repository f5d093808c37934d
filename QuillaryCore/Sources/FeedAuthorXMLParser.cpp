#include "QuillaryCore/Sources/FeedAuthorXMLParser.hpp"

#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {

std::string FeedAuthorXMLParser::parse() {
    platform::xml::parseXML(bytes_, *this);
    if (!itunesAuthor_.empty()) return itunesAuthor_;
    if (!itunesOwnerName_.empty()) return itunesOwnerName_;
    return managingEditor_;
}

void FeedAuthorXMLParser::startElement(const std::string& name, const platform::xml::XMLAttributes&) {
    if (name == "item" || name == "entry") insideItem_ = true;
    if (insideItem_) return;
    if (name == "itunes:owner") insideOwner_ = true;
    if (name == "itunes:author" || name == "managingEditor" || (name == "itunes:name" && insideOwner_)) {
        capturing_ = name;
        buffer_.clear();
    }
}

void FeedAuthorXMLParser::endElement(const std::string& name) {
    if (name == "item" || name == "entry") insideItem_ = false;
    if (name == "itunes:owner") insideOwner_ = false;
    if (!capturing_ || name != *capturing_) return;
    std::string text = platform::unicode::trimmingWhitespaceAndNewlines(buffer_);
    if (name == "itunes:author") {
        itunesAuthor_ = text;
    } else if (name == "itunes:name") {
        itunesOwnerName_ = text;
    } else {
        managingEditor_ = text;
    }
    capturing_.reset();
}

void FeedAuthorXMLParser::characters(std::string_view text) {
    if (capturing_) buffer_ += text;
}

}  // namespace quillary
