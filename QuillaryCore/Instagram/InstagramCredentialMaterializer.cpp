#include "QuillaryCore/Instagram/InstagramCredentialMaterializer.hpp"

#include <fmt/format.h>

#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/Instagram/CookieHarvester.hpp"
#include "QuillaryCore/Instagram/InstagramAccountId.hpp"
#include "QuillaryCore/Instagram/PrivateCookieFolder.hpp"

namespace quillary {
namespace {

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

}  // namespace

InstagramCredentialMaterializerError InstagramCredentialMaterializerError::tempFileCreationFailed(
    std::filesystem::path path, const std::string& reason) {
    std::string message = fmt::format(
        "The temporary Instagram cookie file {} could not be created ({}). Check that the temporary folder is "
        "writable and has free space.",
        path.string(), reason);
    return {Kind::tempFileCreationFailed, std::move(path), reason, message};
}

std::string InstagramCredentialMaterializerError::logDescription() const {
    const char* name = kind_ == Kind::tempFileCreationFailed ? "tempFileCreationFailed" : "scratchFolderCreationFailed";
    return fmt::format("{}(\"{}\", \"{}\")", name, path_.string(), reason_);
}

InstagramCredentialMaterializerError InstagramCredentialMaterializerError::scratchFolderCreationFailed(
    std::filesystem::path path, const std::string& reason) {
    std::string message = fmt::format(
        "The private folder for Instagram cookies could not be created in {} ({}). Check that the temporary "
        "folder exists and is writable.",
        path.string(), reason);
    return {Kind::scratchFolderCreationFailed, std::move(path), reason, message};
}

std::filesystem::path InstagramCredentialMaterializer::defaultScratchDir() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::string InstagramCredentialMaterializer::cookieFileName(std::string_view accountId) {
    return CookieHarvester::keychainAccount(accountId) + "_" + platform::identifiers::newUUIDString() + ".txt";
}

MaterializedInstagramCreds InstagramCredentialMaterializer::materialize(std::string_view accountId,
                                                                        KeychainStore& keychain, StateStore& store,
                                                                        const std::filesystem::path& tempDir) {
    InstagramAccountId::requirePlain(accountId);
    auto spec = store.instagram().instagramAccountCredsSpec(std::string(accountId)).value_or(InstagramCredsSpec{});
    auto userAgent = nonEmpty(spec.userAgent);
    if (auto browserSpec = nonEmpty(spec.browserSpec)) return MaterializedInstagramCreds(browserSpec, userAgent);

    auto text = CookieHarvester::loadCookieFileText(accountId, keychain);
    if (!text) return MaterializedInstagramCreds(std::nullopt, userAgent);

    auto folder = PrivateCookieFolder::create(tempDir);
    auto cookiesPath = folder->writeFile(cookieFileName(accountId), *text);
    return MaterializedInstagramCreds(std::move(folder), std::move(cookiesPath), userAgent);
}

}  // namespace quillary
