#include "Platform/NaturalLanguage/NLLanguageRecognizer.hpp"

#include <cld2/internal/lang_script.h>
#include <cld2/public/compact_lang_det.h>

#include <algorithm>
#include <climits>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/UTF8.hpp"

namespace platform::naturallanguage {

std::map<std::string, double> NLLanguageRecognizer::languageHypotheses(std::string_view text, std::size_t maximum) {
    if (text.empty() || text.size() > INT_MAX || !unicode::isValidUTF8(text)) return {};
    CLD2::Language languages[3];
    int percents[3];
    int textBytes = 0;
    bool reliable = false;
    CLD2::DetectLanguageSummary(text.data(), static_cast<int>(text.size()), true, languages, percents, &textBytes,
                                &reliable);
    std::map<std::string, double> hypotheses;
    for (std::size_t i = 0; i < std::min<std::size_t>(maximum, 3); ++i) {
        if (languages[i] == CLD2::UNKNOWN_LANGUAGE || percents[i] <= 0) continue;
        // "zh-Hant" and the like: the language without its script.
        std::string code = unicode::lowercased(CLD2::LanguageCode(languages[i]));
        code = code.substr(0, code.find('-'));
        hypotheses[code] += percents[i] / 100.0;
    }
    return hypotheses;
}

}  // namespace platform::naturallanguage
