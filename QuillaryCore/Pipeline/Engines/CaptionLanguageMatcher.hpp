#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Pipeline/Engines/CaptionTrack.hpp"

// Picks the caption track to fetch: the desired language, else (only when
// none is desired) the video's own, else the "-orig" track, English, German,
// and finally the first manual track. Manual tracks win within a language.
namespace quillary::CaptionLanguageMatcher {

std::optional<CaptionTrack> selectTrack(const std::vector<CaptionTrack>& tracks,
                                        const std::optional<std::string>& desiredLanguage,
                                        const std::optional<std::string>& originalLanguage);

}  // namespace quillary::CaptionLanguageMatcher
