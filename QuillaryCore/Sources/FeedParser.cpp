#include "QuillaryCore/Sources/FeedParser.hpp"

#include <nlohmann/json.hpp>

#include "Platform/Unicode/Whitespace.hpp"
#include "Platform/XML/SAXParser.hpp"
#include "QuillaryCore/Sources/FeedDate.hpp"
#include "QuillaryCore/Sources/FeedParserError.hpp"

namespace quillary::FeedParser {
namespace {

using platform::xml::attribute;
using platform::xml::XMLAttributes;

bool looksLikeJSON(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '{';
}

bool isJSONFeed(std::string_view bytes) {
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (!document.is_object()) return false;
    auto version = document.find("version");
    return version != document.end() && version->is_string() &&
           version->get<std::string>().starts_with("https://jsonfeed.org/version/");
}

// Collects the direct children of each item or entry that the manifest reads.
class FeedReader : public platform::xml::SAXDelegate {
public:
    std::optional<ParsedFeed::Kind> kind;
    bool rootRefused = false;
    std::optional<std::string> error;
    std::vector<RSSFeedItem> items;
    std::vector<AtomFeedEntry> entries;

    void startElement(const std::string& name, const XMLAttributes& attributes) override {
        ++depth_;
        if (depth_ == 1) {
            recogniseRoot(name);
            return;
        }
        if (!kind) return;
        if (entryDepth_ == 0) {
            startEntryIfNamed(name);
            return;
        }
        if (depth_ != entryDepth_ + 1) return;
        if (*kind == ParsedFeed::Kind::atom) {
            startAtomField(name, attributes);
        } else {
            startRSSField(name, attributes);
        }
    }

    void endElement(const std::string&) override {
        if (entryDepth_ != 0 && depth_ == entryDepth_ + 1 && field_) finishField();
        if (entryDepth_ != 0 && depth_ == entryDepth_) entryDepth_ = 0;
        --depth_;
    }

    void characters(std::string_view text) override {
        if (field_) buffer_ += text;
    }
    void cdata(std::string_view bytes) override {
        if (field_) buffer_ += bytes;
    }
    void parseError(const std::string& message) override { error = message; }

private:
    void recogniseRoot(const std::string& name) {
        if (name == "rss" || name == "rdf:RDF" || name == "RDF") {
            kind = ParsedFeed::Kind::rss;
        } else if (name == "feed") {
            kind = ParsedFeed::Kind::atom;
        } else {
            rootRefused = true;
        }
    }

    void startEntryIfNamed(const std::string& name) {
        if (*kind == ParsedFeed::Kind::rss && name == "item") {
            items.emplace_back();
        } else if (*kind == ParsedFeed::Kind::atom && name == "entry") {
            entries.emplace_back();
        } else {
            return;
        }
        entryDepth_ = depth_;
    }

    void startRSSField(const std::string& name, const XMLAttributes& attributes) {
        if (name == "enclosure") {
            if (!items.back().enclosure) {
                items.back().enclosure = RSSEnclosure{attribute(attributes, "url"), attribute(attributes, "type")};
            }
            return;
        }
        beginField(name);
    }

    void startAtomField(const std::string& name, const XMLAttributes& attributes) {
        if (name == "link") {
            entries.back().links.push_back(FeedLink{attribute(attributes, "href"), attribute(attributes, "rel"),
                                                    attribute(attributes, "type")});
            return;
        }
        beginField(name);
    }

    void beginField(const std::string& name) {
        field_ = name;
        buffer_.clear();
    }

    void finishField() {
        std::string text = platform::unicode::trimmingWhitespaceAndNewlines(buffer_);
        const std::string& name = *field_;
        if (*kind == ParsedFeed::Kind::atom) {
            storeAtomField(entries.back(), name, text);
        } else {
            storeRSSField(items.back(), name, text);
        }
        field_.reset();
        buffer_.clear();
    }

    static void storeRSSField(RSSFeedItem& item, const std::string& name, std::string text) {
        if (name == "title") {
            item.title = std::move(text);
        } else if (name == "link") {
            item.link = std::move(text);
        } else if (name == "description") {
            item.description = std::move(text);
        } else if (name == "guid") {
            item.guid = std::move(text);
        } else if (name == "pubDate") {
            item.pubDate = FeedDate::parse(text);
        } else if (name == "itunes:episode") {
            item.itunesEpisode = std::move(text);
        }
    }

    static void storeAtomField(AtomFeedEntry& entry, const std::string& name, std::string text) {
        if (name == "title") {
            entry.title = std::move(text);
        } else if (name == "id") {
            entry.id = std::move(text);
        } else if (name == "summary") {
            entry.summary = std::move(text);
        } else if (name == "published") {
            entry.published = FeedDate::parse(text);
        } else if (name == "updated") {
            entry.updated = FeedDate::parse(text);
        }
    }

    int depth_ = 0;
    int entryDepth_ = 0;
    std::optional<std::string> field_;
    std::string buffer_;
};

}  // namespace

ParsedFeed parse(std::string_view bytes) {
    if (looksLikeJSON(bytes)) {
        if (!isJSONFeed(bytes)) throw FeedParserError::notAFeed();
        return ParsedFeed{ParsedFeed::Kind::jsonFeed, {}, {}};
    }
    FeedReader reader;
    platform::xml::parseXML(bytes, reader);
    if (reader.rootRefused || (!reader.kind && !reader.error)) throw FeedParserError::notAFeed();
    if (reader.error) throw FeedParserError::malformedXML(*reader.error);
    return ParsedFeed{*reader.kind, std::move(reader.items), std::move(reader.entries)};
}

}  // namespace quillary::FeedParser
