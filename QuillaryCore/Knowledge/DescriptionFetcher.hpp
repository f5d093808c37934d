#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Sources/ManifestEntry.hpp"

namespace quillary {

// Where the description backfill asks for one episode's description.
class DescriptionFetcher {
public:
    static constexpr double feedTimeoutSeconds = 30;

    virtual ~DescriptionFetcher() = default;
    // Nothing when the source has no description for the episode. Blocks on
    // the network; throws whatever the fetch or the feed parser throws.
    virtual std::optional<std::string> fetchDescription(const Episode& episode, std::stop_token stop) const = 0;

protected:
    // The feed at `url`, checked, read within the feed bounds and parsed.
    // Throws URLSafetyError, HttpError and RSSManifestError.
    static std::vector<ManifestEntry> fetchManifest(const std::string& url, const RedirectValidatingSession& session,
                                                    std::stop_token stop);
};

}  // namespace quillary
