#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Instagram/KeychainStore.hpp"
#include "QuillaryCore/Instagram/MaterializedInstagramCreds.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

class InstagramCredentialMaterializerError : public platform::Error {
public:
    enum class Kind { tempFileCreationFailed, scratchFolderCreationFailed };

    static InstagramCredentialMaterializerError tempFileCreationFailed(std::filesystem::path path,
                                                                       const std::string& reason);
    static InstagramCredentialMaterializerError scratchFolderCreationFailed(std::filesystem::path path,
                                                                            const std::string& reason);

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    // The case with the path and the system's reason: tempFileCreationFailed("/tmp/…", "…").
    std::string logDescription() const override;

private:
    InstagramCredentialMaterializerError(Kind kind, std::filesystem::path path, std::string reason,
                                         const std::string& message)
        : platform::Error(message), kind_(kind), path_(std::move(path)), reason_(std::move(reason)) {}
    Kind kind_;
    std::filesystem::path path_;
    std::string reason_;
};

// Turns an account's stored credentials into what one downloader run needs.
class InstagramCredentialMaterializer {
public:
    // The temporary folder; each run's private folder is made inside it.
    static std::filesystem::path defaultScratchDir();

    // A browser setting from the account's pool row wins (the keychain
    // is not read); otherwise the keychain's cookie text is written to a new
    // file of mode 0600 in a new private folder inside `tempDir`; otherwise
    // the user agent alone. Empty texts count as absent. Throws
    // InstagramAccountIdError, the database's error and
    // InstagramCredentialMaterializerError; a keychain failure reads as no
    // cookies.
    static MaterializedInstagramCreds materialize(std::string_view accountId, KeychainStore& keychain,
                                                  StateStore& store,
                                                  const std::filesystem::path& tempDir = defaultScratchDir());

    // "ig_cookies_<account>_<UUID>.txt".
    static std::string cookieFileName(std::string_view accountId);
};

}  // namespace quillary
