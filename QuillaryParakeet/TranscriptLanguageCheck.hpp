#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Whether a transcript plausibly is in the language an episode was expected in.
namespace quillary::parakeet::TranscriptLanguageCheck {

// The likeliest languages of a text, at most `maximum`, as lower-case codes
// with their probabilities: what a language recognizer answers.
using LanguageHypotheses = std::function<std::map<std::string, double>(const std::string& text, std::size_t maximum)>;

inline constexpr std::size_t minimumCharacters = 40;
inline constexpr std::size_t maximumHypotheses = 5;
inline constexpr double minimumProbability = 0.15;

// "de" for "de-AT"; none for a code without a piece.
std::optional<std::string> expectedBase(const std::string& code);
// True for texts under 40 characters and codes without a base, which say
// too little to judge, and when no recognizer is at hand; otherwise whether
// the expected language is among the five likeliest with at least 0.15.
bool looksLike(const std::string& expected, const std::string& text, const LanguageHypotheses& hypotheses);

}  // namespace quillary::parakeet::TranscriptLanguageCheck
