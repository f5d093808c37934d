#include "QuillaryCore/Sources/RSSManifest.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/LocaleNames.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Sources/FeedArtworkXMLParser.hpp"
#include "QuillaryCore/Sources/FeedAuthorXMLParser.hpp"
#include "QuillaryCore/Sources/FeedChannelMetaXMLParser.hpp"
#include "QuillaryCore/Sources/FeedDate.hpp"
#include "QuillaryCore/Sources/FeedParser.hpp"
#include "QuillaryCore/Sources/FeedParserError.hpp"
#include "QuillaryCore/Sources/FeedTitleXMLParser.hpp"
#include "QuillaryCore/Sources/RSSRawExtractor.hpp"

namespace quillary::RSSManifest {
namespace {

using RawMetas = std::map<int, EntryMeta>;

const EntryMeta* metaAt(const RawMetas& raw, int position) {
    auto found = raw.find(position);
    return found == raw.end() ? nullptr : &found->second;
}

std::string durationAt(const RawMetas& raw, int position) {
    const EntryMeta* meta = metaAt(raw, position);
    return meta && meta->duration ? *meta->duration : "00:00:00";
}

std::string dateText(const std::optional<std::chrono::system_clock::time_point>& date) {
    return date ? FeedDate::utcText(*date) : "";
}

std::string episodeNumber(const std::optional<std::string>& text) {
    if (!text) return "0000";
    std::string digits = platform::unicode::trimmingWhitespaceAndNewlines(*text);
    try {
        std::size_t used = 0;
        long long number = std::stoll(digits, &used);
        if (used != digits.size()) return "0000";
        return fmt::format("{:04d}", number);
    } catch (const std::exception&) {
        return "0000";
    }
}

bool isAudioEnclosure(const RSSEnclosure& enclosure) {
    if (!enclosure.url || enclosure.url->empty()) return false;
    const std::string type = enclosure.type.value_or("");
    return type.empty() || type == "audio/mpeg" || type.starts_with("audio");
}

std::vector<ManifestEntry> buildFromRSS(const std::vector<RSSFeedItem>& items, const RawMetas& raw) {
    std::vector<ManifestEntry> entries;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RSSFeedItem& item = items[i];
        if (!item.enclosure || !isAudioEnclosure(*item.enclosure)) continue;
        ManifestEntry entry;
        entry.mp3URL = *item.enclosure->url;
        entry.guid = item.guid ? *item.guid : entry.mp3URL;
        entry.title = item.title;
        entry.url = item.link;
        entry.description = platform::unicode::trimmingWhitespaceAndNewlines(item.description);
        entry.pubDate = dateText(item.pubDate);
        entry.duration = durationAt(raw, static_cast<int>(i));
        entry.episodeNumber = episodeNumber(item.itunesEpisode);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::string> extractMP3fromAtomEntry(const AtomFeedEntry& entry) {
    for (const FeedLink& link : entry.links) {
        if (!link.href || link.href->empty()) continue;
        if (link.type == "audio/mpeg" || link.rel == "enclosure") return link.href;
    }
    for (const FeedLink& link : entry.links) {
        if (!link.href || link.rel != "enclosure") continue;
        std::string type = link.type.value_or("");
        if (type.empty() || type.starts_with("audio")) return link.href;
    }
    return std::nullopt;
}

std::string alternateLink(const std::vector<FeedLink>& links) {
    for (const FeedLink& link : links) {
        if (link.rel == "alternate") return link.href.value_or("");
    }
    for (const FeedLink& link : links) {
        if (link.rel != "enclosure") return link.href.value_or("");
    }
    return "";
}

std::optional<std::string> videoID(const AtomFeedEntry& entry, const EntryMeta* meta) {
    if (meta && meta->ytVideoId) return meta->ytVideoId;
    constexpr std::string_view prefix = "yt:video:";
    if (entry.id && entry.id->starts_with(prefix)) return entry.id->substr(prefix.size());
    return std::nullopt;
}

std::string atomDescription(const AtomFeedEntry& entry, const EntryMeta* meta) {
    std::string text;
    if (entry.summary && !entry.summary->empty()) {
        text = *entry.summary;
    } else if (meta && meta->mediaGroupDescription) {
        text = *meta->mediaGroupDescription;
    }
    return platform::unicode::trimmingWhitespaceAndNewlines(text);
}

std::vector<ManifestEntry> buildFromAtom(const std::vector<AtomFeedEntry>& atomEntries, const RawMetas& raw) {
    std::vector<ManifestEntry> entries;
    for (std::size_t i = 0; i < atomEntries.size(); ++i) {
        const AtomFeedEntry& atom = atomEntries[i];
        const EntryMeta* meta = metaAt(raw, static_cast<int>(i));
        ManifestEntry entry;
        if (auto audio = extractMP3fromAtomEntry(atom)) {
            entry.mp3URL = *audio;
            entry.guid = atom.id.value_or(*audio);
        } else {
            auto id = videoID(atom, meta);
            if (!id || id->empty()) continue;
            entry.mp3URL = "https://www.youtube.com/watch?v=" + *id;
            entry.guid = *id;
        }
        entry.description = atomDescription(atom, meta);
        entry.url = alternateLink(atom.links);
        entry.title = atom.title;
        entry.pubDate = dateText(atom.published ? atom.published : atom.updated);
        entry.duration = durationAt(raw, static_cast<int>(i));
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

std::vector<ManifestEntry> build(std::string_view xml) {
    RawMetas raw = RSSRawExtractor::extract(xml);
    ParsedFeed feed;
    try {
        feed = FeedParser::parse(xml);
    } catch (const FeedParserError& error) {
        throw RSSManifestError::parseError(error.what());
    }
    std::vector<ManifestEntry> entries;
    switch (feed.kind) {
        case ParsedFeed::Kind::rss: entries = buildFromRSS(feed.items, raw); break;
        case ParsedFeed::Kind::atom: entries = buildFromAtom(feed.entries, raw); break;
        case ParsedFeed::Kind::jsonFeed: throw RSSManifestError::unsupportedFeedType();
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ManifestEntry& a, const ManifestEntry& b) { return a.pubDate < b.pubDate; });
    return entries;
}

std::string parseFeedTitle(std::string_view xml) { return FeedTitleXMLParser(xml).parse(); }
std::string parseFeedAuthor(std::string_view xml) { return FeedAuthorXMLParser(xml).parse(); }
std::string parseFeedArtwork(std::string_view xml) { return FeedArtworkXMLParser(xml).parse(); }
ChannelMeta parseFeedChannelMeta(std::string_view xml) { return FeedChannelMetaXMLParser(xml).parse(); }
std::string parseFeedDescription(std::string_view xml) { return parseFeedChannelMeta(xml).description; }
std::string parseFeedLanguage(std::string_view xml) { return parseFeedChannelMeta(xml).language; }

std::optional<std::string> languageDisplayName(std::string_view code, std::string_view localeIdentifier) {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(code);
    if (trimmed.empty()) return std::nullopt;
    std::string dashed = trimmed;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    std::size_t start = dashed.find_first_not_of('-');
    std::string primary = start == std::string::npos ? "" : dashed.substr(start, dashed.find('-', start) - start);
    primary = platform::unicode::lowercased(primary);
    auto name = platform::unicode::languageDisplayName(primary, localeIdentifier);
    if (!name || name->empty()) return trimmed;
    auto characters = platform::unicode::graphemeClusters(*name);
    std::string result = platform::unicode::uppercased(characters.front());
    for (std::size_t i = 1; i < characters.size(); ++i) result += characters[i];
    return result;
}

}  // namespace quillary::RSSManifest
