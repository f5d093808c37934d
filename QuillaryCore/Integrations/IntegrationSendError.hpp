#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Why the sender stopped before asking Notion for a page.
class IntegrationSendError : public platform::Error {
public:
    enum class Kind { transcriptUnreadable, episodeNotFound, noTranscript, missingToken, missingDatabaseId };

    // `reason` is the read error's text.
    static IntegrationSendError transcriptUnreadable(const std::string& reason);
    static IntegrationSendError episodeNotFound();
    static IntegrationSendError noTranscript();
    static IntegrationSendError missingToken();
    static IntegrationSendError missingDatabaseId();

    Kind kind() const { return kind_; }

private:
    IntegrationSendError(Kind kind, const std::string& description) : platform::Error(description), kind_(kind) {}

    Kind kind_;
};

}  // namespace quillary
