#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace platform::naturallanguage {

// The likely languages of a text, from cld2's statistical models. Holds no
// state, so any thread may ask at any time.
class NLLanguageRecognizer {
public:
    // At most `maximum` (and at most three) languages with their share of
    // the text from 0 to 1, keyed by lower-case ISO 639-1 code where the
    // language has one ("en", "de", "zh"). Text that is not UTF-8, or in
    // which no language is recognised, gives none.
    static std::map<std::string, double> languageHypotheses(std::string_view text, std::size_t maximum);
};

}  // namespace platform::naturallanguage
