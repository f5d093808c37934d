#pragma once

#include "QuillaryCore/Knowledge/DescriptionFetcher.hpp"

namespace quillary {

// Instagram is reached only through the downloader, which is not asked for
// descriptions: every episode gets none, without a request.
class InstagramDescriptionFetcher : public DescriptionFetcher {
public:
    std::optional<std::string> fetchDescription(const Episode& episode, std::stop_token stop) const override;
};

}  // namespace quillary
