#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Sources/ChannelMeta.hpp"
#include "QuillaryCore/Sources/ManifestEntry.hpp"
#include "QuillaryCore/Sources/RSSManifestError.hpp"

// Feed bytes into episode manifests and channel fields. Pure: nothing is
// fetched, stored or logged. Podcast RSS, Atom with audio links and
// YouTube's channel and playlist feeds are all read by the same calls.
namespace quillary::RSSManifest {

// The playable episodes, oldest first (undated ones before all dated ones,
// equal dates in feed order). Throws RSSManifestError.
std::vector<ManifestEntry> build(std::string_view xml);

// The channel readers never throw; a missing field is empty.
std::string parseFeedTitle(std::string_view xml);
std::string parseFeedAuthor(std::string_view xml);
std::string parseFeedArtwork(std::string_view xml);
ChannelMeta parseFeedChannelMeta(std::string_view xml);
std::string parseFeedDescription(std::string_view xml);
std::string parseFeedLanguage(std::string_view xml);

// The language of a code such as "en-US" or "EN_us" named in the locale
// (an ICU identifier such as "en_US"), capitalised; the trimmed code itself
// when the locale has no name for it; nothing for a blank code.
std::optional<std::string> languageDisplayName(std::string_view code, std::string_view localeIdentifier);

}  // namespace quillary::RSSManifest
