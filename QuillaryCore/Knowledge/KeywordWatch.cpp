#include "QuillaryCore/Knowledge/KeywordWatch.hpp"

#include <algorithm>
#include <optional>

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

}  // namespace quillary::KeywordWatch
