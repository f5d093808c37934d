#include "QuillaryCore/Sources/CaptionFallback.hpp"

namespace quillary::CaptionFallback {

std::vector<std::string> sourceChain(std::string_view pref, std::string_view fallbackMode) {
    if (pref == "whisper") return {"whisper"};
    if (pref == "auto-captions" || fallbackMode == "manual_auto_whisper") return {"manual", "auto", "whisper"};
    return {"manual", "whisper"};
}

}  // namespace quillary::CaptionFallback
