#include "QuillaryCore/Knowledge/DescriptionFetcher.hpp"

#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Sources/RSSManifest.hpp"

namespace quillary {

std::vector<ManifestEntry> DescriptionFetcher::fetchManifest(const std::string& url,
                                                             const RedirectValidatingSession& session,
                                                             std::stop_token stop) {
    const std::string checked = URLSafety::safeURL(url, false, session.policy());
    const std::string body =
        URLSafety::boundedData(checked, URLSafety::maxFeedBytes, feedTimeoutSeconds, std::nullopt, session, stop);
    return RSSManifest::build(body);
}

}  // namespace quillary
