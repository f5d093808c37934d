#include "QuillaryCore/Knowledge/InstagramDescriptionFetcher.hpp"

namespace quillary {

std::optional<std::string> InstagramDescriptionFetcher::fetchDescription(const Episode&, std::stop_token) const {
    return std::nullopt;
}

}  // namespace quillary
