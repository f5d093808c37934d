#include "QuillaryCore/Instagram/InstagramURLResolver.hpp"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "Platform/Http/UrlComponents.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/InstagramCredentialMaterializer.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Instagram/RealReelpullClient.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"

namespace quillary {

InstagramURLResolverError InstagramURLResolverError::subprocessFailed(std::int32_t exitCode,
                                                                      std::string stderrText) {
    const std::string message = "reelpull exited " + std::to_string(exitCode) +
                                " while refreshing an Instagram media link: " + stderrText;
    return {Kind::subprocessFailed, exitCode, std::move(stderrText), message};
}

InstagramURLResolverError InstagramURLResolverError::binaryNotFound() {
    return {Kind::binaryNotFound, 0, "",
            "The media-gallery downloader reelpull was not found, so the Instagram media link cannot be "
            "refreshed. Put reelpull into the tool folder and try again."};
}

std::string InstagramURLResolverError::logDescription() const {
    if (kind_ == Kind::binaryNotFound) return "binaryNotFound";
    return fmt::format("subprocessFailed({}, \"{}\")", exitCode_, stderrText_);
}

namespace InstagramURLResolver {
namespace {

constexpr const char* kComponent = "Instagram";
constexpr const char* kSinglePostRange = "1-1";

// Whole seconds with an optional sign; none on anything else or on overflow.
std::optional<std::int64_t> signedHex(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, magnitude, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > largest) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > largest + 1) return std::nullopt;
    return magnitude == largest + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
}

// The clock counts in units finer than seconds, so far-off times saturate
// instead of overflowing; a link valid until then is never stale anyway.
TimePoint secondsSinceEpoch(std::int64_t count) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const auto latest = duration_cast<seconds>(TimePoint::max().time_since_epoch()).count();
    const auto earliest = duration_cast<seconds>(TimePoint::min().time_since_epoch()).count();
    if (count >= latest) return TimePoint::max();
    if (count <= earliest) return TimePoint::min();
    return TimePoint(duration_cast<TimePoint::duration>(seconds(count)));
}

SubprocessResult runSinglePost(const std::string& shortcode, const std::optional<std::filesystem::path>& cookiesPath,
                               const std::optional<std::string>& browserSpec,
                               const std::optional<std::string>& userAgent, const BinaryManager& binaryManager,
                               const Subprocess& subprocess, std::stop_token stop) {
    auto arguments = buildSinglePostArguments(shortcode, cookiesPath, browserSpec, userAgent);
    auto executable = binaryManager.resolvedPath(ManagedTool::reelpull);
    if (!executable) throw InstagramURLResolverError::binaryNotFound();
    const double timeout = RealReelpullClient::timeoutSeconds(kSinglePostRange);
    SubprocessResult result = subprocess.run(*executable, arguments, timeout, std::nullopt, std::move(stop));
    if (result.exitCode != 0) throw InstagramURLResolverError::subprocessFailed(result.exitCode, result.stderr);
    return result;
}

void countRequest(const std::string& accountId, const Episode& episode, TimePoint now, StateStore& store) {
    try {
        InstagramRateState::spend(accountId, 1, now, store);
    } catch (const std::exception& error) {
        Log::error(kComponent, "IG re-resolve: rate-state spend failed (budget may under-count)",
                   {{"guid", episode.guid}, {"error", LogRedaction::errorLogText(error)}});
    }
}

}  // namespace

std::optional<TimePoint> expiryDate(std::string_view fromURL) {
    auto components = platform::http::UrlComponents::parse(fromURL);
    if (!components) return std::nullopt;
    auto item = components->firstQueryItem("oe");
    if (!item || !item->value || item->value->empty()) return std::nullopt;
    auto seconds = signedHex(*item->value);
    if (!seconds) return std::nullopt;
    return secondsSinceEpoch(*seconds);
}

bool looksExpired(std::string_view url, TimePoint now) {
    auto expiry = expiryDate(url);
    return expiry && *expiry < now;
}

bool shouldReResolve(std::string_view url, std::optional<int> httpStatus, TimePoint now) {
    if (httpStatus && *httpStatus == 403) return true;
    return looksExpired(url, now);
}

std::vector<std::string> buildSinglePostArguments(const std::string& shortcode,
                                                  const std::optional<std::filesystem::path>& cookiesPath,
                                                  const std::optional<std::string>& browserSpec,
                                                  const std::optional<std::string>& userAgent) {
    // The shortcode becomes part of the post's URL: only what the shortcode
    // pattern allows may get there.
    if (!InstagramURL::isShortcode(shortcode)) throw InstagramURLError(shortcode);
    std::vector<std::string> arguments = Reelpull::hardenedBaseArgs;
    arguments.insert(arguments.end(), {"--dump-json", "--range", kSinglePostRange});
    auto credentials = RealReelpullClient::credentialArguments(cookiesPath, browserSpec, userAgent);
    arguments.insert(arguments.end(), credentials.begin(), credentials.end());
    arguments.emplace_back("--");
    arguments.push_back(std::string(RealReelpullClient::instagramRoot) + "p/" + shortcode + "/");
    return arguments;
}

std::optional<std::string> parseFreshURL(std::string_view jsonOutput) {
    try {
        auto items = RealReelpullClient::parse(jsonOutput);
        if (items.empty()) return std::nullopt;
        return items.front().url;
    } catch (const ReelpullClientError&) {
        return std::nullopt;
    }
}

std::optional<std::string> resolve(const std::string& shortcode,
                                   const std::optional<std::filesystem::path>& cookiesPath,
                                   const std::optional<std::string>& browserSpec,
                                   const std::optional<std::string>& userAgent, const BinaryManager& binaryManager,
                                   const Subprocess& subprocess, std::stop_token stop) {
    auto result = runSinglePost(shortcode, cookiesPath, browserSpec, userAgent, binaryManager, subprocess,
                                std::move(stop));
    return parseFreshURL(result.stdout);
}

std::optional<std::string> freshURLForEpisode(const Episode& episode, StateStore& store, KeychainStore& keychain,
                                              TimePoint now, const BinaryManager& binaryManager,
                                              const Subprocess& subprocess, std::stop_token stop) {
    if (!episode.igShortcode || episode.igShortcode->empty()) return std::nullopt;
    const std::string& shortcode = *episode.igShortcode;
    // A stored value of the wrong shape is refused before any account is touched.
    if (!InstagramURL::isShortcode(shortcode)) throw InstagramURLError(shortcode);

    auto account = AccountPool::activePrimary(store);
    if (!account) {
        Log::warn(kComponent, "IG re-resolve: no active primary account — cannot refresh CDN URL",
                  {{"guid", episode.guid}, {"shortcode", shortcode}});
        return std::nullopt;
    }

    // Owns the run's cookie file; its destructor removes it on every exit.
    MaterializedInstagramCreds creds =
        InstagramCredentialMaterializer::materialize(account->accountId, keychain, store);
    auto result = runSinglePost(shortcode, creds.cookiesPath, creds.browserSpec, creds.userAgent, binaryManager,
                                subprocess, std::move(stop));
    countRequest(account->accountId, episode, now, store);
    auto fresh = parseFreshURL(result.stdout);
    Log::info(kComponent, "IG re-resolve: minted fresh CDN URL",
              {{"guid", episode.guid}, {"shortcode", shortcode}, {"refreshed", fresh ? "true" : "false"}});
    creds.cleanup();
    return fresh;
}

}  // namespace InstagramURLResolver
}  // namespace quillary
