#include "Susurrant/Utilities/DominantScript.hpp"

#include <map>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "Platform/Unicode/Characters.hpp"

namespace susurrant {

std::optional<std::string> unspacedScriptLanguage(std::string_view text) {
    std::map<UScriptCode, int> counts;
    int letters = 0;
    for (char32_t scalar : platform::unicode::scalars(text)) {
        if (!platform::unicode::isLetterScalar(scalar)) continue;
        UErrorCode status = U_ZERO_ERROR;
        counts[uscript_getScript(static_cast<UChar32>(scalar), &status)] += 1;
        letters += 1;
    }
    if (letters == 0) return std::nullopt;
    // Japanese mixes kana with Han, so any kana makes the text Japanese.
    int kana = counts[USCRIPT_HIRAGANA] + counts[USCRIPT_KATAKANA];
    if (kana > 0 && 2 * (kana + counts[USCRIPT_HAN]) > letters) return "ja";
    const std::pair<UScriptCode, const char*> unspaced[] = {
        {USCRIPT_HAN, "zh"}, {USCRIPT_THAI, "th"}, {USCRIPT_LAO, "lo"}, {USCRIPT_MYANMAR, "my"}};
    for (const auto& [script, code] : unspaced) {
        if (2 * counts[script] > letters) return std::string(code);
    }
    return std::nullopt;
}

}  // namespace susurrant
