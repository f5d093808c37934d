#include "Susurrant/Core/WhisperTokenizerWrapper.hpp"

#include <unicode/uchar.h>

#include "Platform/Unicode/Characters.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "Susurrant/Utilities/DominantScript.hpp"

namespace susurrant {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isBlankScalar(char32_t scalar) { return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR; }

// A lone punctuation mark, blanks around it ignored, starts a word of its own.
bool isSinglePunctuation(const std::string& text) {
    std::u32string scalars = platform::unicode::scalars(text);
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isBlankScalar(scalars[first])) ++first;
    while (last > first && isBlankScalar(scalars[last - 1])) --last;
    return last - first == 1 && u_ispunct(static_cast<UChar32>(scalars[first]));
}

}  // namespace

WhisperTokenizerWrapper::WhisperTokenizerWrapper(hollowfen::tokenizers::TokenizerWrapper tokenizer,
                                                 std::optional<std::filesystem::path> tokenizerFolder)
    : tokenizer_(std::move(tokenizer)), tokenizerFolder_(std::move(tokenizerFolder)) {
    specialTokens_ = resolveSpecialTokens();
    allLanguageTokens_ = resolveLanguageTokens();
}

SpecialTokens WhisperTokenizerWrapper::resolveSpecialTokens() const {
    auto id = [this](const std::string& text, int fallback) { return tokenizer_.convertTokenToId(text).value_or(fallback); };
    SpecialTokens tokens;
    tokens.endToken = id("<|endoftext|>", 50257);
    tokens.englishToken = id("<|en|>", 50259);
    tokens.noSpeechToken = id("<|nospeech|>", 50362);
    tokens.noTimestampsToken = id("<|notimestamps|>", 50363);
    tokens.specialTokenBegin = id("<|endoftext|>", 50257);
    tokens.startOfPreviousToken = id("<|startofprev|>", 50361);
    tokens.startOfTranscriptToken = id("<|startoftranscript|>", 50258);
    tokens.timeTokenBegin = id("<|0.00|>", 50364);
    tokens.transcribeToken = id("<|transcribe|>", 50359);
    tokens.translateToken = id("<|translate|>", 50358);
    tokens.whitespaceToken = id(" ", 220);
    return tokens;
}

std::set<int> WhisperTokenizerWrapper::resolveLanguageTokens() const {
    std::set<int> ids;
    for (const std::string& code : Constants::languageCodes()) {
        auto id = tokenizer_.convertTokenToId("<|" + code + "|>");
        if (id && *id > specialTokens_.specialTokenBegin) ids.insert(*id);
    }
    return ids;
}

WordTokens WhisperTokenizerWrapper::splitToWordTokens(const std::vector<int>& tokenIds) const {
    std::vector<int> textIds;
    for (int id : tokenIds) {
        if (id < specialTokens_.specialTokenBegin) textIds.push_back(id);
    }
    if (unspacedScriptLanguage(decode(textIds))) return splitTokensOnUnicode(tokenIds);
    return splitTokensOnSpaces(tokenIds);
}

// Ids are gathered until they decode to whole characters; a replacement
// character that the full text has at the same place is a real one, except
// at the very end, where the full text shows the same mark for bytes that
// never became a character.
WordTokens WhisperTokenizerWrapper::splitTokensOnUnicode(const std::vector<int>& tokenIds) const {
    const std::u32string full = platform::unicode::scalars(decode(tokenIds));
    WordTokens result;
    std::vector<int> current;
    std::size_t offset = 0;
    for (std::size_t index = 0; index < tokenIds.size(); ++index) {
        current.push_back(tokenIds[index]);
        std::string text = decode(current);
        std::u32string scalars = platform::unicode::scalars(text);
        std::size_t marker = scalars.find(replacementCharacter);
        bool last = index + 1 == tokenIds.size();
        bool complete = marker == std::u32string::npos ||
                        (!last && offset + marker < full.size() && full[offset + marker] == replacementCharacter);
        if (!complete) continue;
        result.words.push_back(std::move(text));
        result.wordTokens.push_back(std::move(current));
        offset += scalars.size();
        current.clear();
    }
    return result;
}

WordTokens WhisperTokenizerWrapper::splitTokensOnSpaces(const std::vector<int>& tokenIds) const {
    WordTokens subwords = splitTokensOnUnicode(tokenIds);
    WordTokens result;
    for (std::size_t i = 0; i < subwords.words.size(); ++i) {
        const std::string& text = subwords.words[i];
        const std::vector<int>& ids = subwords.wordTokens[i];
        bool special = ids.front() >= specialTokens_.specialTokenBegin;
        bool startsWord = special || text.starts_with(' ') || isSinglePunctuation(text) || result.words.empty();
        if (startsWord) {
            result.words.push_back(text);
            result.wordTokens.push_back(ids);
        } else {
            result.words.back() += text;
            result.wordTokens.back().insert(result.wordTokens.back().end(), ids.begin(), ids.end());
        }
    }
    return result;
}

}  // namespace susurrant
