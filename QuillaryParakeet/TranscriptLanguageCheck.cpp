#include "QuillaryParakeet/TranscriptLanguageCheck.hpp"

#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryParakeet/ParakeetLanguages.hpp"

namespace quillary::parakeet::TranscriptLanguageCheck {

std::optional<std::string> expectedBase(const std::string& code) { return ParakeetLanguages::normalize(code); }

bool looksLike(const std::string& expected, const std::string& text, const LanguageHypotheses& hypotheses) {
    const std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(text);
    if (platform::unicode::graphemeCount(trimmed) < minimumCharacters) return true;
    const std::optional<std::string> base = expectedBase(expected);
    if (!base || !hypotheses) return true;
    const std::map<std::string, double> found = hypotheses(trimmed, maximumHypotheses);
    const auto match = found.find(*base);
    return match != found.end() && match->second >= minimumProbability;
}

}  // namespace quillary::parakeet::TranscriptLanguageCheck
