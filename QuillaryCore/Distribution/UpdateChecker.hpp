#pragma once

#include <stop_token>
#include <string>

#include "QuillaryCore/Security/RedirectValidatingSession.hpp"

namespace quillary {

// Asks the release-hosting service whether a newer release than the running
// one exists. The two hosts and the repository are deployment settings.
class UpdateChecker {
public:
    struct UpdateInfo {
        std::string latestVersion;
        std::string currentVersion;
        bool isUpdateAvailable = false;
        std::string releaseURL;
        bool operator==(const UpdateInfo&) const = default;
    };

    UpdateChecker(std::string repo, std::string currentVersion, std::string apiBase = "https://api.github.com",
                  std::string webBase = "https://github.com");

    // Throws URLSafetyError, the transport's HttpError, or the JSON parser's
    // error; an answer without a tag is no failure.
    UpdateInfo checkForUpdate(const RedirectValidatingSession& session, std::stop_token stop = {}) const;

    // Blanks and tabs trimmed, one leading "v" or "V" dropped.
    static std::string normalizeTag(const std::string& tag);
    // Piece by piece over the dotted numbers; a piece that is not a plain
    // number counts as 0, a missing one as 0.
    static bool compare(const std::string& a, const std::string& isNewerThan);

private:
    std::string repo_;
    std::string currentVersion_;
    std::string apiBase_;
    std::string webBase_;
};

}  // namespace quillary
