#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillary {

// One version of a remote file, as the server named it.
struct Validator {
    std::optional<std::string> etag;
    std::optional<std::string> lastModified;

    // Etags decide when both have one, else dates when both have one; two
    // empty validators never match.
    bool matches(const Validator& other) const;
    bool operator==(const Validator&) const = default;
};

// The sidecar of a partial download (".part.meta").
struct DownloadMeta {
    std::string url;
    Validator validator;
    std::optional<std::int64_t> expectedLength;

    // Compact JSON; absent fields are left out.
    std::string encoded() const;
    // Nothing when the text is not JSON or lacks "url" or "validator".
    static std::optional<DownloadMeta> decoded(const std::string& json);
    // Nothing when the file is missing or unreadable; never throws.
    static std::optional<DownloadMeta> read(const std::filesystem::path& file);
    // Replaces the file atomically; false when that failed.
    bool writeAtomically(const std::filesystem::path& file) const;
    bool operator==(const DownloadMeta&) const = default;
};

struct ResumeAction {
    enum class Kind { appendFrom, restart, finalizeAlreadyComplete };
    Kind kind = Kind::restart;
    std::int64_t offset = 0;  // for appendFrom only

    static ResumeAction appendFrom(std::int64_t offset) { return {Kind::appendFrom, offset}; }
    static ResumeAction restart() { return {Kind::restart, 0}; }
    static ResumeAction finalizeAlreadyComplete() { return {Kind::finalizeAlreadyComplete, 0}; }
    bool operator==(const ResumeAction&) const = default;
};

// Whether the answer to a ranged request may be appended to the partial file.
ResumeAction resumeDecision(std::int64_t partSize, int statusCode, const std::optional<Validator>& serverValidator,
                            const std::optional<Validator>& storedValidator,
                            std::optional<std::int64_t> expectedLength);

}  // namespace quillary
