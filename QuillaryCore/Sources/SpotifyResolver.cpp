#include "QuillaryCore/Sources/SpotifyResolver.hpp"

#include <vector>

#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Spotify";

using platform::unicode::Regex;

const Regex& titleExpression() {
    static const Regex regex(R"re("title":"([^"]*)")re");
    return regex;
}

const Regex& episodeExpression() {
    static const Regex regex(R"re("title":"([^"]*)","subtitle":"([^"]*)")re");
    return regex;
}

const Regex& ogTitleExpression() {
    static const Regex regex(R"re(<meta\s+property="og:title"\s+content="([^"]*)"\s*/?>)re", Regex::caseInsensitive);
    return regex;
}

const Regex& ogDescriptionExpression() {
    static const Regex regex(R"re(<meta\s+property="og:description"\s+content="([^"]*)"\s*/?>)re",
                             Regex::caseInsensitive);
    return regex;
}

std::optional<std::string> capture(const Regex& regex, std::string_view html, std::size_t group) {
    auto match = regex.firstMatch(html);
    if (!match || match->groups.size() <= group || !match->groups[group]) return std::nullopt;
    return platform::unicode::trimmingWhitespaceAndNewlines(SpotifyResolver::decodeEntities(*match->groups[group]));
}

}  // namespace

SpotifyResolverError::SpotifyResolverError(Kind kind)
    : platform::Error(kind == Kind::notSpotifyURL ? "This is not a Spotify show or episode link."
                      : kind == Kind::fetchFailed ? "Spotify's page could not be fetched."
                                                  : "Spotify's page names no show."),
      kind_(kind) {}

SpotifyResolver::SpotifyResolver(std::optional<RedirectValidatingSession> session, std::string embedBase)
    : session_(session ? std::move(*session) : URLSafety::redirectValidatingSession()),
      embedBase_(std::move(embedBase)) {}

SpotifyResolved SpotifyResolver::resolve(const std::string& link, std::stop_token stop) const {
    auto parsed = SpotifyURL::parse(link);
    if (!parsed) throw SpotifyResolverError(SpotifyResolverError::Kind::notSpotifyURL);
    const std::string kindWord = rawValue(parsed->kind);
    Log::info(kComponent, "Spotify: resolving link", {{"kind", kindWord}, {"id", parsed->id}});
    std::string body;
    try {
        std::string url = URLSafety::safeURL(embedBase_ + "/embed/" + kindWord + "/" + parsed->id, false,
                                             session_.policy());
        body = URLSafety::boundedData(url, URLSafety::maxFeedBytes, timeoutSeconds, std::string(userAgent), session_,
                                      std::move(stop));
    } catch (const std::exception& error) {
        Log::error(kComponent, "Spotify: page fetch failed",
                   {{"id", parsed->id}, {"error", LogRedaction::errorLogText(error)}});
        throw SpotifyResolverError(SpotifyResolverError::Kind::fetchFailed);
    }
    std::string html = platform::unicode::repairedUTF8(body);
    auto resolved = parseEmbedMetadata(html, parsed->kind);
    if (!resolved) resolved = parseOGMetadata(html, parsed->kind);
    if (!resolved) {
        Log::error(kComponent, "Spotify: no metadata (exclusive show, rate-limited, or unexpected page)",
                   {{"id", parsed->id}});
        throw SpotifyResolverError(SpotifyResolverError::Kind::metadataNotFound);
    }
    Log::info(kComponent, "Spotify: resolved show",
              {{"show", resolved->showName}, {"episode", resolved->episodeTitle.value_or("\u2014")}});
    return *resolved;
}

std::optional<SpotifyResolved> SpotifyResolver::parseEmbedMetadata(std::string_view html, SpotifyURL::Kind kind) {
    if (kind == SpotifyURL::Kind::show) {
        auto name = capture(titleExpression(), html, 1);
        if (!name || name->empty()) return std::nullopt;
        return SpotifyResolved{kind, *name, std::nullopt};
    }
    auto title = capture(episodeExpression(), html, 1);
    auto show = capture(episodeExpression(), html, 2);
    if (!title || !show || title->empty() || show->empty()) return std::nullopt;
    return SpotifyResolved{kind, *show, *title};
}

std::optional<SpotifyResolved> SpotifyResolver::parseOGMetadata(std::string_view html, SpotifyURL::Kind kind) {
    auto title = capture(ogTitleExpression(), html, 1);
    if (!title || title->empty()) return std::nullopt;
    if (kind == SpotifyURL::Kind::show) return SpotifyResolved{kind, *title, std::nullopt};
    auto description = capture(ogDescriptionExpression(), html, 1);
    if (!description) return std::nullopt;
    std::string show = showNameFromDescription(*description);
    if (show.empty()) return std::nullopt;
    return SpotifyResolved{kind, show, *title};
}

std::string SpotifyResolver::showNameFromDescription(std::string_view description) {
    const std::string separator = " \u00b7 ";
    std::vector<std::string> pieces = StringPieces::split(description, separator);
    if (pieces.size() > 1 && (pieces.back() == "Episode" || pieces.back() == "Podcast")) pieces.pop_back();
    return platform::unicode::trimmingWhitespaceAndNewlines(StringPieces::join(pieces, separator));
}

std::string SpotifyResolver::decodeEntities(std::string_view text) {
    std::string out(text);
    for (const auto& [entity, replacement] : std::vector<std::pair<const char*, const char*>>{
             {"&quot;", "\""}, {"&#x27;", "'"}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#x2F;", "/"},
             {"&amp;", "&"}}) {
        out = StringPieces::replaceAll(out, entity, replacement);
    }
    return out;
}

std::string SpotifyResolverError::logDescription() const {
    switch (kind_) {
        case Kind::notSpotifyURL: return "notSpotifyURL";
        case Kind::fetchFailed: return "fetchFailed";
        case Kind::metadataNotFound: return "metadataNotFound";
    }
    return "metadataNotFound";
}

}  // namespace quillary
