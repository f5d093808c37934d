#pragma once

#include <string>
#include <string_view>
#include <vector>

// The ordered transcript sources for a YouTube episode: "manual" and "auto"
// captions and "whisper" (the transcription engine), which comes last.
namespace quillary::CaptionFallback {

// pref: the show's YouTube transcript preference; fallbackMode: the
// `caption_fallback_mode` setting (default "manual_whisper"). Exact texts.
std::vector<std::string> sourceChain(std::string_view pref, std::string_view fallbackMode);

}  // namespace quillary::CaptionFallback
