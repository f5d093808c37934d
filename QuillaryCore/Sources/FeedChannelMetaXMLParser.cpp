#include "QuillaryCore/Sources/FeedChannelMetaXMLParser.hpp"

#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {
namespace {

std::string trimmed(const std::string& text) { return platform::unicode::trimmingWhitespaceAndNewlines(text); }

void setIfEmpty(std::string& field, const std::string& value) {
    if (field.empty()) field = value;
}

}  // namespace

RSSManifest::ChannelMeta FeedChannelMetaXMLParser::parse() {
    platform::xml::parseXML(bytes_, *this);
    flushPendingCapture();
    RSSManifest::ChannelMeta meta;
    meta.title = feedTitle_;
    meta.description = !summary_.empty() ? summary_ : !channelDesc_.empty() ? channelDesc_ : subtitle_;
    meta.language = language_;
    for (const std::string* candidate : {&itunesImageHref_, &rssImageURL_, &atomLogo_, &atomIcon_}) {
        if (!candidate->empty()) {
            meta.artworkURL = *candidate;
            break;
        }
    }
    return meta;
}

bool FeedChannelMetaXMLParser::startTextCapture(const std::string& name) {
    bool starts = (name == "itunes:summary" && summary_.empty()) || (name == "description" && channelDesc_.empty()) ||
                  name == "subtitle" || name == "itunes:subtitle" || (name == "language" && language_.empty());
    if (starts) {
        textField_ = name;
        textBuffer_.clear();
    }
    return starts;
}

void FeedChannelMetaXMLParser::startElement(const std::string& name, const platform::xml::XMLAttributes& attributes) {
    if (name == "item" || name == "entry") insideItem_ = true;
    if (insideItem_) return;
    if (name == "title" && feedTitle_.empty() && !insideImage_) {
        insideTitle_ = true;
        titleBuffer_.clear();
        return;
    }
    if (startTextCapture(name)) return;
    if (name == "itunes:image") {
        auto href = platform::xml::attribute(attributes, "href");
        if (href && !href->empty()) setIfEmpty(itunesImageHref_, *href);
        return;
    }
    if (name == "image") {
        insideImage_ = true;
        return;
    }
    if ((name == "url" && insideImage_) || name == "logo" || name == "icon") {
        imageField_ = name;
        imageBuffer_.clear();
    }
}

void FeedChannelMetaXMLParser::endElement(const std::string& name) {
    if (textField_ && name == *textField_) {
        commit(*textField_, textBuffer_);
        textField_.reset();
    }
    if (insideTitle_ && name == "title") {
        feedTitle_ = trimmed(titleBuffer_);
        insideTitle_ = false;
    }
    if (imageField_ && name == *imageField_) {
        commitImage(*imageField_, imageBuffer_);
        imageField_.reset();
    }
    if (name == "item" || name == "entry") {
        insideItem_ = false;
        insideImage_ = false;
    } else if (name == "image") {
        insideImage_ = false;
    }
}

void FeedChannelMetaXMLParser::append(std::string_view text) {
    if (textField_) textBuffer_ += text;
    if (insideTitle_) titleBuffer_ += text;
    if (imageField_) imageBuffer_ += text;
}

void FeedChannelMetaXMLParser::characters(std::string_view text) { append(text); }

void FeedChannelMetaXMLParser::cdata(std::string_view bytes) {
    if (platform::unicode::isValidUTF8(bytes)) append(bytes);
}

void FeedChannelMetaXMLParser::parseError(const std::string&) { flushPendingCapture(); }

void FeedChannelMetaXMLParser::commit(const std::string& field, const std::string& text) {
    std::string value = trimmed(text);
    if (value.empty()) return;
    if (field == "itunes:summary") setIfEmpty(summary_, value);
    if (field == "description") setIfEmpty(channelDesc_, value);
    if (field == "subtitle" || field == "itunes:subtitle") setIfEmpty(subtitle_, value);
    if (field == "language") setIfEmpty(language_, value);
}

void FeedChannelMetaXMLParser::commitImage(const std::string& field, const std::string& text) {
    std::string value = trimmed(text);
    if (value.empty()) return;
    if (field == "url" && insideImage_) setIfEmpty(rssImageURL_, value);
    if (field == "logo") setIfEmpty(atomLogo_, value);
    if (field == "icon") setIfEmpty(atomIcon_, value);
}

void FeedChannelMetaXMLParser::flushPendingCapture() {
    if (textField_) commit(*textField_, textBuffer_);
    textField_.reset();
    if (insideTitle_) feedTitle_ = trimmed(titleBuffer_);
    insideTitle_ = false;
    if (imageField_) commitImage(*imageField_, imageBuffer_);
    imageField_.reset();
}

}  // namespace quillary
