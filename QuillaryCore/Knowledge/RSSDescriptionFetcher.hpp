#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Knowledge/DescriptionFetcher.hpp"

namespace quillary {

// Descriptions from one podcast feed, matched by the episode's guid. The
// feed is read anew for every episode.
class RSSDescriptionFetcher : public DescriptionFetcher {
public:
    explicit RSSDescriptionFetcher(std::string feedURL, std::optional<RedirectValidatingSession> session = std::nullopt);

    const std::string& feedURL() const { return feedURL_; }
    std::optional<std::string> fetchDescription(const Episode& episode, std::stop_token stop) const override;

private:
    std::string feedURL_;
    RedirectValidatingSession session_;
};

}  // namespace quillary
