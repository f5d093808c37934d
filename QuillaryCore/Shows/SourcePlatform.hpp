#pragma once

#include <optional>
#include <string_view>

namespace quillary {

// The platform a followed show lives on; the raw texts are what stored
// provenance records hold.
enum class SourcePlatform { podcast, youtube, instagram, other };

std::string_view rawValue(SourcePlatform platform);
// Exactly one of "podcast", "youtube", "instagram", "other".
std::optional<SourcePlatform> sourcePlatformFromRawValue(std::string_view text);
// From a show's `source`: any case; "ytdlp" is YouTube; anything unknown,
// the empty text included, is `other`.
SourcePlatform sourcePlatformFromShowSource(std::string_view source);

}  // namespace quillary
