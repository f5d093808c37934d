#include "QuillaryCore/Knowledge/RSSDescriptionFetcher.hpp"

#include "QuillaryCore/Security/URLSafety.hpp"

namespace quillary {

RSSDescriptionFetcher::RSSDescriptionFetcher(std::string feedURL, std::optional<RedirectValidatingSession> session)
    : feedURL_(std::move(feedURL)), session_(session ? std::move(*session) : URLSafety::redirectValidatingSession()) {}

std::optional<std::string> RSSDescriptionFetcher::fetchDescription(const Episode& episode, std::stop_token stop) const {
    for (const ManifestEntry& entry : fetchManifest(feedURL_, session_, stop)) {
        if (entry.guid == episode.guid) return entry.description;
    }
    return std::nullopt;
}

}  // namespace quillary
