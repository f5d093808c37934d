#include "QuillaryCore/Correction/EpisodeGlossary.hpp"

#include <algorithm>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary {
namespace {

namespace unicode = platform::unicode;

constexpr size_t kMinimumWordCharacters = 3;

std::vector<std::string> tokenize(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (const std::string& character : unicode::graphemeClusters(text)) {
        if (unicode::isLetter(character) || unicode::isNumber(character)) {
            current += character;
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

bool hasCapitalSignal(std::string_view word) {
    auto characters = unicode::graphemeClusters(word);
    return std::any_of(characters.begin(), characters.end(), [](const std::string& c) { return unicode::isUppercase(c); });
}

bool keepsWord(const std::string& word, bool requireCapital) {
    auto characters = unicode::graphemeClusters(word);
    if (characters.size() < kMinimumWordCharacters) return false;
    const std::string lower = unicode::lowercased(word);
    if (EpisodeGlossary::stopwords().contains(lower) || EpisodeGlossary::commonWords().contains(lower)) return false;
    if (std::all_of(characters.begin(), characters.end(), [](const std::string& c) { return unicode::isNumber(c); })) {
        return false;
    }
    return !requireCapital || hasCapitalSignal(word);
}

std::vector<GlossaryTerm> extract(std::string_view text, const std::string& source, bool requireCapital) {
    const std::vector<std::string> words = tokenize(text);
    std::vector<bool> kept;
    std::vector<GlossaryTerm> terms;
    for (const auto& word : words) {
        kept.push_back(keepsWord(word, requireCapital));
        if (kept.back()) terms.push_back({word, source});
    }
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (kept[i] && kept[i + 1]) terms.push_back({words[i] + " " + words[i + 1], source});
    }
    return terms;
}

std::vector<GlossaryTerm> promptTerms(std::string_view prompt) {
    std::vector<GlossaryTerm> terms;
    std::string current;
    auto finish = [&] {
        std::string piece = StringPieces::trim(current, StringPieces::kBlanksAndTabs);
        current.clear();
        if (unicode::graphemeClusters(piece).size() > 1) terms.push_back({piece, "prompt"});
    };
    for (const std::string& character : unicode::graphemeClusters(prompt)) {
        if (character == "," || unicode::isWhitespace(character)) {
            finish();
        } else {
            current += character;
        }
    }
    finish();
    return terms;
}

}  // namespace

EpisodeGlossary EpisodeGlossary::build(std::string_view title, const std::optional<std::string>& description,
                                       std::string_view showName, const std::optional<std::string>& author,
                                       std::string_view whisperPrompt) {
    std::vector<GlossaryTerm> all = extract(title, "title", false);
    auto append = [&](std::vector<GlossaryTerm> more) { all.insert(all.end(), more.begin(), more.end()); };
    if (description && !description->empty()) append(extract(*description, "description", true));
    append(extract(showName, "show", true));
    if (author && !author->empty()) append(extract(*author, "author", true));
    append(promptTerms(whisperPrompt));

    EpisodeGlossary glossary;
    std::unordered_set<std::string> seen;
    for (auto& term : all) {
        if (seen.insert(unicode::lowercased(term.text)).second) glossary.terms.push_back(std::move(term));
    }
    return glossary;
}

const std::unordered_set<std::string>& EpisodeGlossary::stopwords() {
    static const std::unordered_set<std::string> words = {
        "der",   "die",   "das",  "den",   "dem",  "des",   "ein",   "eine",  "einer", "eines", "einem", "einen",
        "und",   "oder",  "aber", "von",   "vom",  "zum",   "zur",   "mit",   "für",   "auf",   "aus",   "bei",
        "bis",   "durch", "gegen", "ohne", "über", "unter", "vor",   "nach",  "seit",  "wie",   "als",   "auch",
        "nur",   "noch",  "sehr", "mehr",  "sein", "seine", "ist",   "sind",  "war",   "wird",  "werden", "hat",
        "haben", "wir",   "ihr",  "sie",   "man",  "dann",  "wenn",  "weil",  "dass",  "damit", "hier",  "ich",
        "du",    "er",    "es",   "mich",  "dich", "ihn",   "uns",   "euch",  "mir",   "dir",   "ihm",   "ihnen",
        "sich",  "the",   "a",    "an",    "and",  "or",    "but",   "of",    "to",    "in",    "on",    "at",
        "by",    "for",   "with", "from",  "into", "onto",  "off",   "out",   "up",    "down",  "over",  "under",
        "is",    "are",   "was",  "were",  "be",   "been",  "as",    "so",    "too",   "not",   "his",   "her",
        "its",   "our",   "your", "their", "this", "that",  "these", "those", "how",   "why",   "what",  "who",
        "when",  "where", "i",    "you",   "he",   "she",   "we",    "they",  "it",    "me",    "him",   "them",
        "us"};
    return words;
}

const std::unordered_set<std::string>& EpisodeGlossary::commonWords() {
    static const std::unordered_set<std::string> words = {
        "kommen", "kommt",  "komme",   "gehen",   "geht",   "machen", "macht",   "sagen", "sagt",  "sehen",
        "sieht",  "geben",  "gibt",    "nehmen",  "folge",  "folgen", "heute",   "morgen", "gestern", "immer",
        "wieder", "schon",  "ganz",    "gut",     "gute",   "guten",  "neue",    "neuen", "leute", "jahr",
        "jahre",  "zeit",   "welt",    "come",    "comes",  "coming", "going",   "make",  "makes", "made",
        "say",    "says",   "said",    "see",     "sees",   "give",   "gives",   "take",  "takes", "today",
        "always", "again",  "good",    "great",   "people", "year",   "years",   "time",  "world", "episode",
        "podcast", "welcome", "thanks", "thank"};
    return words;
}

}  // namespace quillary
