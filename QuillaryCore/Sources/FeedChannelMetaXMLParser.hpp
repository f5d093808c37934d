#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/XML/SAXParser.hpp"
#include "QuillaryCore/Sources/ChannelMeta.hpp"

namespace quillary {

// Title, description, language and artwork of the channel in one pass. Reads
// CDATA as well as text, and keeps what it read before a malformed part.
class FeedChannelMetaXMLParser : private platform::xml::SAXDelegate {
public:
    explicit FeedChannelMetaXMLParser(std::string_view bytes) : bytes_(bytes) {}
    RSSManifest::ChannelMeta parse();

private:
    void startElement(const std::string& name, const platform::xml::XMLAttributes& attributes) override;
    void endElement(const std::string& name) override;
    void characters(std::string_view text) override;
    void cdata(std::string_view bytes) override;
    void parseError(const std::string& message) override;

    bool startTextCapture(const std::string& name);
    void append(std::string_view text);
    void commit(const std::string& field, const std::string& text);
    void commitImage(const std::string& field, const std::string& text);
    void flushPendingCapture();

    std::string_view bytes_;
    std::string summary_;
    std::string channelDesc_;
    std::string subtitle_;
    std::string language_;
    std::string feedTitle_;
    std::string itunesImageHref_;
    std::string rssImageURL_;
    std::string atomLogo_;
    std::string atomIcon_;
    bool insideItem_ = false;
    bool insideTitle_ = false;
    bool insideImage_ = false;
    std::optional<std::string> textField_;
    std::string textBuffer_;
    std::optional<std::string> imageField_;
    std::string imageBuffer_;
    std::string titleBuffer_;
};

}  // namespace quillary
