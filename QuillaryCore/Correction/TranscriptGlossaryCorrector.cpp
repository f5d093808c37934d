#include "QuillaryCore/Correction/TranscriptGlossaryCorrector.hpp"

#include <cmath>
#include <set>
#include <unordered_set>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"
#include "QuillaryCore/Correction/DoubleMetaphone.hpp"
#include "QuillaryCore/Correction/StringDistance.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {
namespace {

namespace unicode = platform::unicode;
using Level = TranscriptGlossaryCorrector::Level;

struct EncodedTerm {
    std::string text;
    std::string primary;
    std::string secondary;
    size_t tokenCount = 0;
};

// Alternating runs of word characters (letters, numbers) and separators;
// concatenated they give the text back exactly.
struct Piece {
    bool isWord = false;
    std::string text;
};

size_t characterCount(std::string_view text) { return unicode::graphemeClusters(text).size(); }

size_t whitespaceTokenCount(std::string_view text) {
    size_t count = 0;
    bool inToken = false;
    for (const std::string& character : unicode::graphemeClusters(text)) {
        bool blank = unicode::isWhitespace(character);
        if (!blank && !inToken) ++count;
        inToken = !blank;
    }
    return count;
}

std::vector<Piece> split(std::string_view text) {
    std::vector<Piece> pieces;
    for (const std::string& character : unicode::graphemeClusters(text)) {
        bool word = unicode::isLetter(character) || unicode::isNumber(character);
        if (pieces.empty() || pieces.back().isWord != word) pieces.push_back({word, ""});
        pieces.back().text += character;
    }
    return pieces;
}

bool phoneticGate(Level level, const DoubleMetaphone::Codes& token, const EncodedTerm& term) {
    if (level == Level::conservative) return token.primary == term.primary;
    return token.primary == term.primary || (!token.secondary.empty() && token.secondary == term.secondary) ||
           (!term.secondary.empty() && term.secondary == token.primary) ||
           (!token.secondary.empty() && token.secondary == term.primary);
}

int editBudget(Level level, size_t tokenLength, const std::string& termText) {
    if (tokenLength < 4) return 1;
    int budget = static_cast<int>(std::ceil(static_cast<double>(characterCount(termText)) * 0.34));
    budget = std::clamp(budget, 1, 3);
    return budget + (level == Level::aggressive ? 1 : 0);
}

std::optional<std::string> bestMatch(Level level, const std::string& token, const std::vector<EncodedTerm>& candidates) {
    const DoubleMetaphone::Codes codes = DoubleMetaphone::encode(token);
    if (codes.primary.empty()) return std::nullopt;
    if (characterCount(codes.primary) < 2) {
        Log::debug("Correct", "Rejected fuzzy match: token phonetic code too short",
                   {{"token", token}, {"code", codes.primary}});
        return std::nullopt;
    }
    const size_t length = characterCount(token);
    std::optional<std::string> best;
    int bestDistance = 0;
    for (const EncodedTerm& term : candidates) {
        if (term.primary.size() < 2 || level == Level::off) continue;
        if (!phoneticGate(level, codes, term)) continue;
        const int budget = editBudget(level, length, term.text);
        const int distance = StringDistance::levenshtein(token, term.text, budget);
        if (distance <= budget) {
            if (!best || distance < bestDistance ||
                (distance == bestDistance && unicode::nfc(term.text) < unicode::nfc(*best))) {
                best = term.text;
                bestDistance = distance;
            }
        } else if (length <= 3) {
            Log::debug("Correct", "Rejected short-token fuzzy match",
                       {{"token", token}, {"candidate", term.text}, {"budget", "1"}});
        }
    }
    return best;
}

class Rewriter {
public:
    Rewriter(Level level, const std::vector<EncodedTerm>& unigrams, const std::vector<EncodedTerm>& bigrams,
             const std::unordered_set<std::string>& glossaryWords, const TranscriptGlossaryCorrector::ReplacementLog& log)
        : level_(level), unigrams_(unigrams), bigrams_(bigrams), glossaryWords_(glossaryWords), log_(log) {}

    std::string rewrite(std::string_view text) const {
        std::vector<Piece> pieces = split(text);
        std::vector<size_t> words;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].isWord) words.push_back(i);
        }
        std::set<size_t> consumed;
        if (!bigrams_.empty() && words.size() >= 2) pairPass(pieces, words, consumed);
        wordPass(pieces, words, consumed);
        std::string out;
        for (const auto& piece : pieces) out += piece.text;
        return out;
    }

private:
    bool isProtected(const std::string& lower) const {
        return EpisodeGlossary::stopwords().contains(lower) || EpisodeGlossary::commonWords().contains(lower) ||
               glossaryWords_.contains(lower);
    }

    void pairPass(std::vector<Piece>& pieces, const std::vector<size_t>& words, std::set<size_t>& consumed) const {
        size_t k = 0;
        while (k + 1 < words.size()) {
            const size_t a = words[k];
            const size_t b = words[k + 1];
            const std::string candidate = pieces[a].text + " " + pieces[b].text;
            const bool skip = isProtected(unicode::lowercased(pieces[a].text)) ||
                              isProtected(unicode::lowercased(pieces[b].text)) ||
                              glossaryWords_.contains(unicode::lowercased(candidate));
            std::optional<std::string> term = skip ? std::nullopt : bestMatch(level_, candidate, bigrams_);
            if (!term) {
                ++k;
                continue;
            }
            pieces[a].text = *term;
            for (size_t i = a + 1; i <= b; ++i) pieces[i] = Piece{false, ""};
            consumed.insert(a);
            consumed.insert(b);
            log_(candidate, *term);
            k += 2;
        }
    }

    void wordPass(std::vector<Piece>& pieces, const std::vector<size_t>& words, const std::set<size_t>& consumed) const {
        for (size_t position : words) {
            if (consumed.contains(position)) continue;
            const std::string word = pieces[position].text;
            if (isProtected(unicode::lowercased(word))) continue;
            if (auto term = bestMatch(level_, word, unigrams_)) {
                pieces[position].text = *term;
                log_(word, *term);
            }
        }
    }

    Level level_;
    const std::vector<EncodedTerm>& unigrams_;
    const std::vector<EncodedTerm>& bigrams_;
    const std::unordered_set<std::string>& glossaryWords_;
    const TranscriptGlossaryCorrector::ReplacementLog& log_;
};

}  // namespace

std::string_view rawValue(TranscriptGlossaryCorrector::Level level) {
    switch (level) {
        case Level::off: return "off";
        case Level::conservative: return "conservative";
        case Level::aggressive: return "aggressive";
    }
    return "conservative";
}

std::optional<TranscriptGlossaryCorrector::Level> correctionLevelFromRawValue(std::string_view text) {
    for (Level level : {Level::off, Level::conservative, Level::aggressive}) {
        if (rawValue(level) == text) return level;
    }
    return std::nullopt;
}

std::vector<TranscriptionSegment> TranscriptGlossaryCorrector::correct(const std::vector<TranscriptionSegment>& segments,
                                                                       const EpisodeGlossary& glossary,
                                                                       const ReplacementLog& log) const {
    if (level == Level::off) return segments;
    std::vector<EncodedTerm> unigrams;
    std::vector<EncodedTerm> bigrams;
    std::unordered_set<std::string> glossaryWords;
    for (const GlossaryTerm& term : glossary.terms) {
        DoubleMetaphone::Codes codes = DoubleMetaphone::encode(term.text);
        EncodedTerm encoded{term.text, codes.primary, codes.secondary, whitespaceTokenCount(term.text)};
        glossaryWords.insert(unicode::lowercased(term.text));
        if (encoded.primary.empty()) continue;
        if (encoded.tokenCount == 1) unigrams.push_back(encoded);
        if (encoded.tokenCount == 2) bigrams.push_back(encoded);
    }
    const ReplacementLog noLog = [](const std::string&, const std::string&) {};
    const Rewriter rewriter(level, unigrams, bigrams, glossaryWords, log ? log : noLog);
    std::vector<TranscriptionSegment> out = segments;
    for (auto& segment : out) {
        std::string rewritten = rewriter.rewrite(segment.text);
        if (rewritten != segment.text) segment.text = std::move(rewritten);
    }
    return out;
}

}  // namespace quillary
