#pragma once

#include <optional>
#include <string>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Shows/SourcePlatform.hpp"

namespace quillary {

class ShowProvenanceDecodingError : public platform::Error {
public:
    using platform::Error::Error;
    // dataCorrupted("<what the decoder found>")
    std::string logDescription() const override;
};

// Where a followed show came from, kept in the library database apart from
// watchlist.yaml so that an orphaned show can be reconnected. Times are ISO
// 8601 in UTC with whole seconds and "Z".
struct ShowProvenance {
    SourcePlatform platform = SourcePlatform::other;
    std::string sourceURL;
    std::string capturedAt;
    std::optional<std::string> deferredUntil;  // the reconnect prompt is snoozed until then

    // "provenance:" + slug.
    static std::string metaKey(const std::string& slug);

    // Compact JSON with "/" written as "\/".
    std::string jsonString() const;
    // Needs `platform` (one of the four texts), `sourceURL` and `capturedAt`
    // as strings; other keys are ignored. Throws ShowProvenanceDecodingError.
    static ShowProvenance fromJSONString(const std::string& text);

    bool operator==(const ShowProvenance&) const = default;
};

}  // namespace quillary
