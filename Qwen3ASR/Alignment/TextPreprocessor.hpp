#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "AudioCommon/Tokenizer/Qwen3Tokenizer.hpp"

namespace qwen3asr {

// One word of a transcript: as it is returned (with the punctuation that
// belongs to it) and as the tokenizer sees it (letters, marks, numbers, ').
struct WordPair {
    std::string surface;
    std::string cleaned;

    bool operator==(const WordPair&) const = default;
};

// A transcript laid out for the forced aligner: every word's ids between
// two timestamp slots. timestampPositions holds two slot indices per word.
struct SlottedText {
    std::vector<int> tokenIds;
    std::vector<std::size_t> timestampPositions;
    std::vector<std::string> words;

    // The same layout for the words from `firstWord` on.
    SlottedText suffix(std::size_t firstWord) const;
};

// Splits a transcript into words by language and slots it for alignment.
namespace TextPreprocessor {

SlottedText prepareForAlignment(const std::string& text, const audiocommon::Qwen3Tokenizer& tokenizer,
                                const std::string& language);
// Japanese, Korean, Thai, Lao, Khmer, Burmese and Tibetan by ICU's
// dictionary word breaks; every other language at white space, each Han
// character a word of its own.
std::vector<WordPair> splitIntoWordPairs(const std::string& text, const std::string& language);
std::string cleanToken(const std::string& token);

// ICU's words of the text for a locale, each with the punctuation that follows it.
std::vector<WordPair> nlTokenizePairs(const std::string& text, const char* localeIdentifier);
// The locale of a script written without spaces named by the lower-cased language, if any.
std::optional<std::string> nlLanguageForUnspaced(const std::string& lowerLanguage);
std::vector<WordPair> tokenizeSpaceLangPairs(const std::string& text);
std::vector<WordPair> pairsForSegment(const std::string& segment);

}  // namespace TextPreprocessor

}  // namespace qwen3asr
