#include "QuillaryCore/Shows/ProvenanceRecovery.hpp"

#include <algorithm>

#include "Platform/Http/Url.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

namespace quillary::ProvenanceRecovery {
namespace {

std::string hostText(const std::string& mediaURL) {
    const auto url = platform::http::Url::parse(mediaURL);
    if (url && !url->host.empty()) return platform::unicode::lowercased(url->host);
    return platform::unicode::lowercased(mediaURL);
}

bool looksLikeYouTube(const EpisodeSignal& signal) {
    if (signal.guid.rfind("yt:", 0) == 0) return true;
    return YouTubeLinkRules::isServedByYouTube(hostText(signal.mp3Url));
}

}  // namespace

ShowProvenance recover(const std::string& slug, const std::vector<EpisodeSignal>& signals) {
    std::string phrase = slug;
    std::replace(phrase.begin(), phrase.end(), '-', ' ');

    for (const EpisodeSignal& signal : signals) {
        if (!signal.igProfile) continue;
        if (!platform::unicode::isBlank(*signal.igProfile)) {
            return {SourcePlatform::instagram, *signal.igProfile, "", std::nullopt};
        }
    }
    const bool youtube = std::any_of(signals.begin(), signals.end(), looksLikeYouTube);
    return {youtube ? SourcePlatform::youtube : SourcePlatform::podcast, phrase, "", std::nullopt};
}

}  // namespace quillary::ProvenanceRecovery
