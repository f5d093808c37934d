#pragma once

#include <string>

namespace quillary {

// Where a reconnected show's provenance is recorded (the library database's
// provenance store implements it).
class ShowProvenanceWriter {
public:
    virtual ~ShowProvenanceWriter() = default;

    // `platform` is "podcast", "youtube", "instagram" or "other";
    // `capturedAt` ISO 8601 in UTC with whole seconds and "Z". Throws on
    // failure.
    virtual void writeProvenance(const std::string& slug, const std::string& platform, const std::string& sourceURL,
                                 const std::string& capturedAt) = 0;
};

}  // namespace quillary
