#include "QuillaryCore/Sources/FeedArtworkXMLParser.hpp"

#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {
namespace {

void setIfEmpty(std::string& field, const std::string& value) {
    if (field.empty()) field = value;
}

}  // namespace

std::string FeedArtworkXMLParser::parse() {
    platform::xml::parseXML(bytes_, *this);
    for (const std::string* candidate : {&itunesImageHref_, &rssImageURL_, &atomLogo_, &atomIcon_}) {
        if (!candidate->empty()) return *candidate;
    }
    return "";
}

void FeedArtworkXMLParser::startElement(const std::string& name, const platform::xml::XMLAttributes& attributes) {
    if (name == "item" || name == "entry") insideItem_ = true;
    if (insideItem_) return;
    if (name == "itunes:image") {
        auto href = platform::xml::attribute(attributes, "href");
        if (href && !href->empty()) setIfEmpty(itunesImageHref_, *href);
        return;
    }
    if (name == "image") insideImage_ = true;
    if ((name == "url" && insideImage_) || name == "logo" || name == "icon") {
        capturing_ = name;
        buffer_.clear();
    }
}

void FeedArtworkXMLParser::endElement(const std::string& name) {
    if (name == "item" || name == "entry") {
        insideItem_ = false;
        insideImage_ = false;
    }
    if (capturing_ && name == *capturing_) {
        std::string text = platform::unicode::trimmingWhitespaceAndNewlines(buffer_);
        if (name == "url" && insideImage_) setIfEmpty(rssImageURL_, text);
        if (name == "logo") setIfEmpty(atomLogo_, text);
        if (name == "icon") setIfEmpty(atomIcon_, text);
        capturing_.reset();
    }
    if (name == "image") insideImage_ = false;
}

void FeedArtworkXMLParser::characters(std::string_view text) {
    if (capturing_) buffer_ += text;
}

}  // namespace quillary
