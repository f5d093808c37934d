#include "QuillaryCore/Ingest/LinkClassifiers.hpp"

#include <string>

#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Sources/SpotifyURL.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary {

namespace {

constexpr std::string_view instagramDomain = "instagram.com";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool startsWithHTTP(std::string_view text) { return text.starts_with("http"); }

bool looksLikeFeed(std::string_view text) {
    return contains(text, "rss") || contains(text, ".xml") || contains(text, "feed");
}

bool isSingleYouTubeVideo(std::string_view text) {
    try {
        return YouTubeURL::parse(text).kind == YouTubeURL::Kind::video;
    } catch (const YouTubeURLError&) {
        return false;
    }
}

}  // namespace

OneOffLinkKind OneOffLinkClassifier::classify(std::string_view input) {
    const std::string text = platform::unicode::trimmingWhitespace(input);
    if (text.empty()) return OneOffLinkKind::generic;
    if (SpotifyURL::parse(text)) return OneOffLinkKind::spotify;
    if (text.starts_with("@") || contains(text, instagramDomain)) return OneOffLinkKind::instagram;
    if (YouTubeLinkRules::mentionsYouTube(text)) return OneOffLinkKind::youtube;
    if (startsWithHTTP(text)) return looksLikeFeed(text) ? OneOffLinkKind::podcast : OneOffLinkKind::generic;
    return OneOffLinkKind::generic;
}

AddSourceKind AddSourceClassifier::classify(std::string_view input) {
    const std::string text = platform::unicode::trimmingWhitespace(input);
    if (text.empty()) return AddSourceKind::none;
    if (contains(text, instagramDomain)) return AddSourceKind::instagram;
    if (YouTubeLinkRules::mentionsYouTube(text) || contains(text, "/@")) {
        return isSingleYouTubeVideo(text) ? AddSourceKind::genericURL : AddSourceKind::youtube;
    }
    if (startsWithHTTP(text)) return looksLikeFeed(text) ? AddSourceKind::podcast : AddSourceKind::genericURL;
    return AddSourceKind::podcastSearch;
}

bool AddClipboardPrefill::shouldPrefill(const std::optional<std::string_view>& clipboard,
                                        const std::optional<std::string_view>& lastAdded) {
    if (!clipboard) return false;
    const std::string text = platform::unicode::trimmingWhitespaceAndNewlines(*clipboard);
    if (text.empty() || AddSourceClassifier::classify(text) == AddSourceKind::none) return false;
    if (!lastAdded) return true;
    return text != platform::unicode::trimmingWhitespaceAndNewlines(*lastAdded);
}

}  // namespace quillary
