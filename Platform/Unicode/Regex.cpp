#include "Platform/Unicode/Regex.hpp"

#include "Platform/Unicode/ICUString.hpp"

#include <unicode/regex.h>

#include <fmt/format.h>

namespace platform::unicode {
namespace {

// A runaway pattern on hostile text stops instead of hanging the caller.
constexpr int32_t kMatchTimeLimitSteps = 1000;

std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern,
                                               const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status)) throw RegexError(fmt::format("Could not start a regular expression match ({})", u_errorName(status)));
    matcher->setTimeLimit(kMatchTimeLimitSteps, status);
    return matcher;
}

RegexMatch currentMatch(const icu::RegexMatcher& matcher) {
    RegexMatch match;
    UErrorCode spanStatus = U_ZERO_ERROR;
    match.start = matcher.start(spanStatus);
    match.length = matcher.end(spanStatus) - match.start;
    for (int32_t group = 0; group <= matcher.groupCount(); ++group) {
        UErrorCode status = U_ZERO_ERROR;
        if (matcher.start(group, status) < 0 || U_FAILURE(status)) {
            match.groups.emplace_back();
            continue;
        }
        match.groups.emplace_back(fromICU(matcher.group(group, status)));
    }
    return match;
}

}  // namespace

Regex::Regex(std::string_view pattern, unsigned options) {
    uint32_t flags = 0;
    if ((options & caseInsensitive) != 0) flags |= UREGEX_CASE_INSENSITIVE;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    pattern_.reset(icu::RegexPattern::compile(toICU(pattern), flags, parseError, status));
    if (U_FAILURE(status)) {
        throw RegexError(fmt::format("The regular expression \"{}\" is not valid ({} at offset {})",
                                     pattern, u_errorName(status), parseError.offset));
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::string Regex::replaceAllLiteral(std::string_view text, std::string_view replacement) const {
    icu::UnicodeString input = toICU(text);
    auto matcher = makeMatcher(*pattern_, input);
    icu::UnicodeString literal = toICU(replacement);
    // ICU treats $ and \ in a replacement specially; escape them.
    icu::UnicodeString escaped;
    for (int32_t i = 0; i < literal.length(); ++i) {
        char16_t c = literal.charAt(i);
        if (c == u'$' || c == u'\\') escaped.append(u'\\');
        escaped.append(c);
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = matcher->replaceAll(escaped, status);
    if (U_FAILURE(status)) throw RegexError(fmt::format("A regular expression replacement failed ({})", u_errorName(status)));
    return fromICU(result);
}

bool Regex::search(std::string_view text) const {
    icu::UnicodeString input = toICU(text);
    auto matcher = makeMatcher(*pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher->find(status);
    if (U_FAILURE(status)) throw RegexError(fmt::format("A regular expression search failed ({})", u_errorName(status)));
    return found;
}

bool Regex::matchesWhole(std::string_view text) const {
    icu::UnicodeString input = toICU(text);
    auto matcher = makeMatcher(*pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    bool matched = matcher->matches(status);
    if (U_FAILURE(status)) throw RegexError(fmt::format("A regular expression match failed ({})", u_errorName(status)));
    return matched;
}

std::vector<RegexMatch> Regex::findAll(std::u16string_view text) const {
    // A read-only alias: the text is not copied.
    icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
    auto matcher = makeMatcher(*pattern_, input);
    std::vector<RegexMatch> matches;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) matches.push_back(currentMatch(*matcher));
    if (U_FAILURE(status)) throw RegexError(fmt::format("A regular expression search failed ({})", u_errorName(status)));
    return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
    icu::UnicodeString input = toICU(text);
    auto matcher = makeMatcher(*pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = matcher->replaceAll(toICU(replacementTemplate), status);
    if (U_FAILURE(status)) throw RegexError(fmt::format("A regular expression replacement failed ({})", u_errorName(status)));
    return fromICU(result);
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    icu::UnicodeString input = toICU(text);
    auto matcher = makeMatcher(*pattern_, input);
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher->find(status) || U_FAILURE(status)) {
        if (U_FAILURE(status)) throw RegexError(fmt::format("A regular expression search failed ({})", u_errorName(status)));
        return std::nullopt;
    }
    return currentMatch(*matcher);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    icu::UnicodeString input = toICU(text);
    auto matcher = makeMatcher(*pattern_, input);
    std::vector<RegexMatch> matches;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) matches.push_back(currentMatch(*matcher));
    if (U_FAILURE(status)) throw RegexError(fmt::format("A regular expression search failed ({})", u_errorName(status)));
    return matches;
}

std::string Regex::escapedPattern(std::string_view literal) {
    std::string escaped;
    for (char c : literal) {
        if (std::string_view("\\^$.|?*+()[]{}#-&~").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace platform::unicode
