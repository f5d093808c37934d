#include "QuillaryCore/Tools/ToolUpdateManifest.hpp"

#include <nlohmann/json.hpp>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Crypto/Ed25519.hpp"
#include "Platform/Crypto/Sha256.hpp"
#include "Platform/Unicode/Normalization.hpp"

namespace quillary {
namespace {

const char* describe(ToolManifestError::Kind kind) {
    switch (kind) {
        case ToolManifestError::Kind::badSignature: return "The tool update is not signed by Quillary's key.";
        case ToolManifestError::Kind::malformed: return "The tool update description cannot be read.";
        case ToolManifestError::Kind::shaMismatch: return "The downloaded tool does not match its checksum.";
        case ToolManifestError::Kind::archMismatch: return "The downloaded tool is built for another processor.";
    }
    return "The tool update failed.";
}

}  // namespace

ToolManifestError::ToolManifestError(Kind kind) : platform::Error(describe(kind)), kind_(kind) {}

std::string ToolManifestError::logDescription() const {
    switch (kind_) {
        case Kind::badSignature: return "badSignature";
        case Kind::malformed: return "malformed";
        case Kind::shaMismatch: return "shaMismatch";
        case Kind::archMismatch: return "archMismatch";
    }
    return "malformed";
}

std::string ToolUpdateManifest::encoded() const {
    return nlohmann::json{{"tool", tool}, {"version", version}, {"url", url}, {"sha256", sha256}}.dump();
}

bool ToolUpdateManifest::verify(std::string_view payloadJSON, std::string_view signature,
                                std::string_view publicKeyBase64) {
    auto key = platform::crypto::decodeBase64Strict(publicKeyBase64);
    if (!key) return false;
    return platform::crypto::verifyEd25519(payloadJSON, signature, *key);
}

ToolUpdateManifest ToolUpdateManifest::decode(std::string_view verifiedPayload) {
    nlohmann::json object = nlohmann::json::parse(verifiedPayload, nullptr, false);
    if (!object.is_object()) throw ToolManifestError(ToolManifestError::Kind::malformed);
    auto text = [&](const char* key) {
        auto found = object.find(key);
        if (found == object.end() || !found->is_string()) throw ToolManifestError(ToolManifestError::Kind::malformed);
        return found->get<std::string>();
    };
    return ToolUpdateManifest{text("tool"), text("version"), text("url"), text("sha256")};
}

std::optional<ToolManifestError> ToolUpdateManifest::validateDownloaded(std::string_view data,
                                                                        std::string_view expectedSha256) {
    if (platform::crypto::sameHexDigest(platform::crypto::sha256Hex(data), expectedSha256)) return std::nullopt;
    return ToolManifestError(ToolManifestError::Kind::shaMismatch);
}

std::optional<ToolManifestError> ToolUpdateManifest::validateMachO(
    const std::filesystem::path& file, const std::function<bool(const std::filesystem::path&)>& matchesArch) {
    if (matchesArch(file)) return std::nullopt;
    return ToolManifestError(ToolManifestError::Kind::archMismatch);
}

ToolUpdateState ToolUpdateState::evaluate(const ToolUpdateManifest& manifest, const std::string& currentVersion) {
    if (platform::unicode::nfc(manifest.version) == platform::unicode::nfc(currentVersion)) {
        return ToolUpdateState{Kind::upToDate, std::nullopt, ""};
    }
    return ToolUpdateState{Kind::updateAvailable, manifest, ""};
}

}  // namespace quillary
