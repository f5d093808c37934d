#include "Qwen3ASR/Alignment/TextPreprocessor.hpp"

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/WordBreaks.hpp"
#include "Qwen3ASR/Model/Qwen3ASRTokens.hpp"

namespace qwen3asr {

namespace unicode = platform::unicode;

namespace {

bool isKept(char32_t scalar) { return scalar == U'\'' || unicode::isLetterMarkOrNumberScalar(scalar); }

bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
           (c >= 0x2A700 && c <= 0x2CEAF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Appends the non-Han run before a Han character (or at the segment's end).
void flushNonHan(std::string& buffer, std::vector<WordPair>& pairs, bool beforeHan) {
    if (buffer.empty()) return;
    const std::string cleaned = TextPreprocessor::cleanToken(buffer);
    if (!cleaned.empty()) {
        pairs.push_back({buffer, cleaned});
    } else if (!pairs.empty()) {
        pairs.back().surface += buffer;
    } else if (beforeHan) {
        return;  // leading punctuation becomes the next Han character's prefix
    }
    buffer.clear();
}

}  // namespace

SlottedText SlottedText::suffix(std::size_t firstWord) const {
    SlottedText rest;
    if (firstWord >= words.size()) return rest;
    const std::size_t begin = timestampPositions[2 * firstWord];
    rest.tokenIds.assign(tokenIds.begin() + static_cast<std::ptrdiff_t>(begin), tokenIds.end());
    for (std::size_t i = 2 * firstWord; i < timestampPositions.size(); ++i)
        rest.timestampPositions.push_back(timestampPositions[i] - begin);
    rest.words.assign(words.begin() + static_cast<std::ptrdiff_t>(firstWord), words.end());
    return rest;
}

namespace TextPreprocessor {

std::string cleanToken(const std::string& token) {
    std::u32string kept;
    for (char32_t scalar : unicode::scalars(token))
        if (isKept(scalar)) kept.push_back(scalar);
    return unicode::utf8(kept);
}

std::optional<std::string> nlLanguageForUnspaced(const std::string& lower) {
    if (contains(lower, "thai") || lower == "th") return "th";
    if (contains(lower, "lao") || lower == "lo") return "lo";
    if (contains(lower, "khmer") || lower == "km") return "km";
    if (contains(lower, "burmese") || contains(lower, "myanmar") || lower == "my") return "my";
    if (contains(lower, "tibetan") || lower == "bo") return "bo";
    return std::nullopt;
}

std::vector<WordPair> splitIntoWordPairs(const std::string& text, const std::string& language) {
    const std::string lower = unicode::lowercased(language);
    if (contains(lower, "japanese") || lower == "ja") return nlTokenizePairs(text, "ja");
    if (contains(lower, "korean") || lower == "ko") return nlTokenizePairs(text, "ko");
    if (std::optional<std::string> locale = nlLanguageForUnspaced(lower)) return nlTokenizePairs(text, locale->c_str());
    return tokenizeSpaceLangPairs(text);
}

std::vector<WordPair> nlTokenizePairs(const std::string& text, const char* localeIdentifier) {
    std::vector<WordPair> pairs;
    const auto ranges = unicode::wordRanges(text, localeIdentifier);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::string token = text.substr(ranges[i].first, ranges[i].second - ranges[i].first);
        const std::string cleaned = cleanToken(token);
        if (cleaned.empty()) continue;
        std::string surface = token;
        const std::size_t followEnd = i + 1 < ranges.size() ? ranges[i + 1].first : text.size();
        for (const std::string& character :
             unicode::graphemeClusters(std::string_view(text).substr(ranges[i].second, followEnd - ranges[i].second))) {
            bool stop = false;
            for (char32_t scalar : unicode::scalars(character))
                stop = stop || unicode::isWhitespaceScalar(scalar) || isKept(scalar);
            if (stop) break;
            surface += character;
        }
        pairs.push_back({surface, cleaned});
    }
    return pairs;
}

std::vector<WordPair> tokenizeSpaceLangPairs(const std::string& text) {
    std::vector<WordPair> result;
    std::u32string piece;
    auto finish = [&] {
        if (piece.empty()) return;
        const std::string segment = unicode::utf8(piece);
        std::vector<WordPair> pairs = pairsForSegment(segment);
        if (!pairs.empty())
            result.insert(result.end(), pairs.begin(), pairs.end());
        else if (!result.empty())
            result.back().surface += segment;
        piece.clear();
    };
    for (char32_t scalar : unicode::scalars(text)) {
        if (unicode::isWhitespaceScalar(scalar))
            finish();
        else
            piece.push_back(scalar);
    }
    finish();
    return result;
}

std::vector<WordPair> pairsForSegment(const std::string& segment) {
    const std::u32string scalars = unicode::scalars(segment);
    bool hasHan = false;
    for (char32_t scalar : scalars) hasHan = hasHan || isHan(scalar);
    if (!hasHan) {
        const std::string cleaned = cleanToken(segment);
        if (cleaned.empty()) return {};
        return {{segment, cleaned}};
    }
    std::vector<WordPair> pairs;
    std::string buffer;
    for (char32_t scalar : scalars) {
        if (!isHan(scalar)) {
            unicode::appendUTF8(buffer, scalar);
            continue;
        }
        flushNonHan(buffer, pairs, true);
        const std::string han = unicode::utf8(std::u32string(1, scalar));
        pairs.push_back({buffer + han, han});
        buffer.clear();
    }
    flushNonHan(buffer, pairs, false);
    return pairs;
}

SlottedText prepareForAlignment(const std::string& text, const audiocommon::Qwen3Tokenizer& tokenizer,
                                const std::string& language) {
    SlottedText slotted;
    for (const WordPair& pair : splitIntoWordPairs(text, language)) {
        const std::vector<int> ids = tokenizer.encode(pair.cleaned);
        if (ids.empty()) {
            if (!slotted.words.empty()) slotted.words.back() += pair.surface;
            continue;
        }
        slotted.timestampPositions.push_back(slotted.tokenIds.size());
        slotted.tokenIds.push_back(Qwen3ASRTokens::timestampTokenId);
        slotted.tokenIds.insert(slotted.tokenIds.end(), ids.begin(), ids.end());
        slotted.timestampPositions.push_back(slotted.tokenIds.size());
        slotted.tokenIds.push_back(Qwen3ASRTokens::timestampTokenId);
        slotted.words.push_back(pair.surface);
    }
    return slotted;
}

}  // namespace TextPreprocessor

}  // namespace qwen3asr
