#include "QuillaryCore/Pipeline/FeedIngestor.hpp"

namespace quillary {

PollResult FeedIngestor::pollInstagram(const Show&, StateStore&, EpisodeStatus, std::stop_token) const {
    throw FeedIngestorError::unsupportedSource("instagram");
}

}  // namespace quillary
