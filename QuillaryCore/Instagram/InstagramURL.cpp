#include "QuillaryCore/Instagram/InstagramURL.hpp"

#include <array>
#include <optional>
#include <vector>

#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary {
namespace {

constexpr std::string_view kHost = "instagram.com";
constexpr std::string_view kWWWHost = "www.instagram.com";

const platform::unicode::Regex& shortcodePattern() {
    static const platform::unicode::Regex pattern(R"(^[A-Za-z0-9_\-]{1,30}$)");
    return pattern;
}

const platform::unicode::Regex& handlePattern() {
    static const platform::unicode::Regex pattern(R"(^[A-Za-z0-9._]{1,30}$)");
    return pattern;
}

bool isReserved(const std::string& segment) {
    static const std::array<std::string_view, 10> reserved = {"explore", "accounts", "direct", "reels", "tv",
                                                              "about",   "legal",    "help",   "login", "signup"};
    for (std::string_view word : reserved) {
        if (segment == word) return true;
    }
    return false;
}

std::vector<std::string> pieces(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<InstagramURL> parsePath(std::string_view path) {
    using Kind = InstagramURL::Kind;
    std::vector<std::string> parts = pieces(path);
    if (parts.empty()) return std::nullopt;
    std::string first = platform::unicode::lowercased(parts[0]);
    if (first == "reel" || first == "p") {
        if (parts.size() < 2 || !InstagramURL::isShortcode(parts[1])) return std::nullopt;
        return InstagramURL{first == "reel" ? Kind::reel : Kind::post, parts[1]};
    }
    if (first == "stories") {
        if (parts.size() < 2 || !InstagramURL::isHandle(parts[1])) return std::nullopt;
        return InstagramURL{Kind::story, platform::unicode::lowercased(parts[1])};
    }
    if (isReserved(first) || !InstagramURL::isHandle(parts[0])) return std::nullopt;
    return InstagramURL{Kind::profile, first};
}

std::string urlText(const std::string& input) {
    std::string lower = platform::unicode::lowercased(input);
    if (lower.starts_with("http://") || lower.starts_with("https://")) return input;
    if (lower.starts_with(kHost) || lower.starts_with(kWWWHost)) return "https://" + input;
    return input;
}

}  // namespace

InstagramURLError::InstagramURLError(std::string input)
    : platform::Error("\"" + input + "\" is not an Instagram handle or a link to a profile, reel, post or story."),
      input_(std::move(input)) {}

InstagramURL InstagramURL::parse(std::string_view text) {
    std::string input = platform::unicode::trimmingWhitespaceAndNewlines(text);
    // A handle reaches the downloader's URL, so the "@" form is held to the
    // same pattern as every other handle.
    if (input.starts_with("@")) {
        std::string handle = input.substr(1);
        if (!isHandle(handle)) throw InstagramURLError(input);
        return InstagramURL{Kind::profile, platform::unicode::lowercased(handle)};
    }
    auto parts = platform::http::UrlComponents::parse(urlText(input));
    if (parts && parts->host) {
        std::string host = platform::unicode::lowercased(*parts->host);
        if (host == kHost || host == kWWWHost) {
            if (auto link = parsePath(parts->path)) return *link;
            throw InstagramURLError(input);
        }
    }
    if (input == "." || !isHandle(input)) throw InstagramURLError(input);
    return InstagramURL{Kind::profile, platform::unicode::lowercased(input)};
}

bool InstagramURL::isShortcode(std::string_view text) { return shortcodePattern().matchesWhole(text); }
bool InstagramURL::isHandle(std::string_view text) { return handlePattern().matchesWhole(text); }

std::string rawValue(InstagramURL::Kind kind) {
    switch (kind) {
        case InstagramURL::Kind::profile: return "profile";
        case InstagramURL::Kind::reel: return "reel";
        case InstagramURL::Kind::post: return "post";
        case InstagramURL::Kind::story: return "story";
    }
    return "";
}

std::string InstagramURLError::logDescription() const { return "unrecognised(\"" + input_ + "\")"; }

}  // namespace quillary
