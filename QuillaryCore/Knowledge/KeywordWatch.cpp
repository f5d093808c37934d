#include "QuillaryCore/Knowledge/KeywordWatch.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/UTF16.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::KeywordWatch {
namespace {

using platform::unicode::Regex;

bool isLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::optional<Regex> compile(const WatchTerm& term) {
    std::string pattern = term.isRegex ? term.term : "\\b" + Regex::escapedPattern(term.term);
    try {
        return Regex(pattern, Regex::caseInsensitive);
    } catch (const platform::unicode::RegexError&) {
        Log::warn("Watchlist", "KeywordWatch: invalid regex term skipped",
                  {{"termID", term.id}, {"isRegex", term.isRegex ? "true" : "false"}});
        return std::nullopt;
    }
}

// The context around a match. The cut never splits a surrogate pair, which
// would leave half a character in the snippet.
std::string snippetAround(std::u16string_view text, std::int32_t start, std::int32_t length, std::int32_t radius) {
    auto size = static_cast<std::int64_t>(text.size());
    std::int64_t from = std::max<std::int64_t>(0, static_cast<std::int64_t>(start) - radius);
    std::int64_t to = std::min<std::int64_t>(static_cast<std::int64_t>(start) + length + radius, size);
    if (from > 0 && isTrailSurrogate(text[from]) && isLeadSurrogate(text[from - 1])) --from;
    if (to < size && isTrailSurrogate(text[to]) && isLeadSurrogate(text[to - 1])) ++to;
    std::string snippet = platform::unicode::toUTF8(text.substr(from, to - from));
    return platform::unicode::trimmingWhitespaceAndNewlines(snippet);
}

void appendHits(const WatchTerm& term, const Regex& pattern, std::u16string_view text, std::int32_t radius,
                std::vector<WatchlistHit>& hits) {
    std::vector<platform::unicode::RegexMatch> matches;
    try {
        matches = pattern.findAll(text);
    } catch (const platform::unicode::RegexError&) {
        // ICU's time limit stopped a runaway pattern.
        Log::warn("Watchlist", "KeywordWatch: regex term took too long and was skipped", {{"termID", term.id}});
        return;
    }
    for (const auto& match : matches) {
        if (match.length == 0) continue;
        hits.push_back(WatchlistHit{term.id, term.term, snippetAround(text, match.start, match.length, radius),
                                    match.start});
    }
}

// The text composed one user-perceived character at a time, with the
// UTF-16 offset where each character starts and, last, the length: a match
// maps back to character positions of the text as given.
struct CharacterText {
    std::u16string text;
    std::vector<std::int32_t> starts;
};

CharacterText composedCharacters(std::string_view text) {
    CharacterText composed;
    for (const std::string& character : platform::unicode::graphemeClusters(text)) {
        composed.starts.push_back(static_cast<std::int32_t>(composed.text.size()));
        composed.text += platform::unicode::toUTF16(platform::unicode::nfc(character));
    }
    composed.starts.push_back(static_cast<std::int32_t>(composed.text.size()));
    return composed;
}

std::optional<std::size_t> characterPosition(const CharacterText& composed, std::int32_t offset) {
    const auto found = std::lower_bound(composed.starts.begin(), composed.starts.end(), offset);
    if (found == composed.starts.end() || *found != offset) return std::nullopt;
    return static_cast<std::size_t>(found - composed.starts.begin());
}

std::optional<Regex> keywordPattern(const std::string& keyword, bool wholeWord) {
    const std::string literal = Regex::escapedPattern(platform::unicode::nfc(keyword));
    try {
        return Regex(wholeWord ? "\\b" + literal + "\\b" : literal, Regex::caseInsensitive);
    } catch (const platform::unicode::RegexError&) {
        return std::nullopt;
    }
}

std::vector<KeywordHit::CharacterRange> keywordRanges(const std::string& keyword, const CharacterText& composed,
                                                      bool wholeWord) {
    std::vector<KeywordHit::CharacterRange> ranges;
    const std::optional<Regex> pattern = keywordPattern(keyword, wholeWord);
    if (!pattern) return ranges;
    std::vector<platform::unicode::RegexMatch> found;
    try {
        found = pattern->findAll(composed.text);
    } catch (const platform::unicode::RegexError&) {
        return ranges;
    }
    for (const auto& match : found) {
        const std::optional<std::size_t> lower = characterPosition(composed, match.start);
        const std::optional<std::size_t> upper = characterPosition(composed, match.start + match.length);
        if (lower && upper && *lower < *upper) ranges.push_back({*lower, *upper});
    }
    return ranges;
}

}  // namespace

std::vector<WatchlistHit> evaluate(std::string_view text, const std::vector<WatchTerm>& terms,
                                   std::int32_t snippetRadius) {
    std::vector<WatchlistHit> hits;
    if (text.empty() || terms.empty()) return hits;
    std::u16string utf16 = platform::unicode::toUTF16(text);
    for (const WatchTerm& term : terms) {
        if (!term.enabled || term.term.empty()) continue;
        std::optional<Regex> pattern = compile(term);
        if (pattern) appendHits(term, *pattern, utf16, snippetRadius, hits);
    }
    return hits;
}

std::vector<KeywordHit> matches(std::string_view text, const std::vector<std::string>& keywords, bool wholeWord) {
    std::vector<KeywordHit> hits;
    if (text.empty() || keywords.empty()) return hits;
    const CharacterText composed = composedCharacters(text);
    for (const std::string& keyword : keywords) {
        if (keyword.empty()) continue;
        std::vector<KeywordHit::CharacterRange> ranges = keywordRanges(keyword, composed, wholeWord);
        if (!ranges.empty()) hits.push_back({keyword, ranges.size(), std::move(ranges)});
    }
    return hits;
}

}  // namespace quillary::KeywordWatch
