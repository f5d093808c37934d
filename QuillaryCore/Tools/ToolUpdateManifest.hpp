#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"

namespace quillary {

class ToolManifestError : public platform::Error {
public:
    enum class Kind { badSignature, malformed, shaMismatch, archMismatch };
    explicit ToolManifestError(Kind kind);
    Kind kind() const { return kind_; }
    // The case name: badSignature, malformed, shaMismatch or archMismatch.
    std::string logDescription() const override;
    bool operator==(const ToolManifestError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

// The signed description of a newer build of one external tool.
struct ToolUpdateManifest {
    std::string tool;
    std::string version;
    std::string url;
    std::string sha256;

    bool operator==(const ToolUpdateManifest&) const = default;
    std::string encoded() const;

    // Whether `signature` is the Ed25519 signature of the bytes exactly as
    // received, under the raw 32-byte key given as strict Base64.
    static bool verify(std::string_view payloadJSON, std::string_view signature, std::string_view publicKeyBase64);
    // Throws ToolManifestError malformed.
    static ToolUpdateManifest decode(std::string_view verifiedPayload);
    // Nothing on success, else shaMismatch.
    static std::optional<ToolManifestError> validateDownloaded(std::string_view data, std::string_view expectedSha256);
    // Nothing on success, else archMismatch; the test decides what matches.
    static std::optional<ToolManifestError> validateMachO(
        const std::filesystem::path& file, const std::function<bool(const std::filesystem::path&)>& matchesArch);
};

struct ToolUpdateState {
    enum class Kind { updateAvailable, invalid, upToDate, toolUpdatePending };
    Kind kind = Kind::upToDate;
    std::optional<ToolUpdateManifest> manifest;  // for updateAvailable
    std::string reason;                          // for invalid

    bool operator==(const ToolUpdateState&) const = default;
    // upToDate when the versions are the same text (canonically equivalent),
    // else updateAvailable; there is no ordering of versions.
    static ToolUpdateState evaluate(const ToolUpdateManifest& manifest, const std::string& currentVersion);
};

}  // namespace quillary
