#include "QuillaryCore/Integrations/IntegrationSendError.hpp"

namespace quillary {

IntegrationSendError IntegrationSendError::transcriptUnreadable(const std::string& reason) {
    return IntegrationSendError(Kind::transcriptUnreadable, "Transcript could not be read: " + reason);
}

IntegrationSendError IntegrationSendError::episodeNotFound() {
    return IntegrationSendError(Kind::episodeNotFound, "Episode not found");
}

IntegrationSendError IntegrationSendError::noTranscript() {
    return IntegrationSendError(Kind::noTranscript, "Episode has no transcript");
}

IntegrationSendError IntegrationSendError::missingToken() {
    return IntegrationSendError(Kind::missingToken, "No Notion token configured");
}

IntegrationSendError IntegrationSendError::missingDatabaseId() {
    return IntegrationSendError(Kind::missingDatabaseId, "No Notion database id configured");
}

}  // namespace quillary
