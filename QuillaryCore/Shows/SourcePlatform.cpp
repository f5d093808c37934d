#include "QuillaryCore/Shows/SourcePlatform.hpp"

#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"

namespace quillary {

std::string_view rawValue(SourcePlatform platform) {
    switch (platform) {
        case SourcePlatform::podcast: return "podcast";
        case SourcePlatform::youtube: return "youtube";
        case SourcePlatform::instagram: return "instagram";
        case SourcePlatform::other: return "other";
    }
    return "other";
}

std::optional<SourcePlatform> sourcePlatformFromRawValue(std::string_view text) {
    for (SourcePlatform platform :
         {SourcePlatform::podcast, SourcePlatform::youtube, SourcePlatform::instagram, SourcePlatform::other}) {
        if (rawValue(platform) == text) return platform;
    }
    return std::nullopt;
}

SourcePlatform sourcePlatformFromShowSource(std::string_view source) {
    const std::string lowered = platform::unicode::lowercased(source);
    if (showSourceKindFromRawValue(lowered) == ShowSourceKind::ytdlp) return SourcePlatform::youtube;
    return sourcePlatformFromRawValue(lowered).value_or(SourcePlatform::other);
}

}  // namespace quillary
