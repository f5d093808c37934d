#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Instagram/KeychainStore.hpp"
#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"

namespace quillary {

class InstagramURLResolverError : public platform::Error {
public:
    enum class Kind { subprocessFailed, binaryNotFound };

    static InstagramURLResolverError subprocessFailed(std::int32_t exitCode, std::string stderrText);
    static InstagramURLResolverError binaryNotFound();

    Kind kind() const { return kind_; }
    std::int32_t exitCode() const { return exitCode_; }
    const std::string& stderrText() const { return stderrText_; }
    // subprocessFailed(<exit status>, "<standard error>") or binaryNotFound.
    std::string logDescription() const override;

    bool operator==(const InstagramURLResolverError& other) const {
        return kind_ == other.kind_ && exitCode_ == other.exitCode_ && stderrText_ == other.stderrText_;
    }

private:
    InstagramURLResolverError(Kind kind, std::int32_t exitCode, std::string stderrText, const std::string& message)
        : platform::Error(message), kind_(kind), exitCode_(exitCode), stderrText_(std::move(stderrText)) {}
    Kind kind_;
    std::int32_t exitCode_;
    std::string stderrText_;
};

// Instagram CDN links stop working after a while. These functions tell when
// a stored link has gone stale and ask reelpull for the post once more, with
// the primary account's cookies, to get a fresh one. They keep no state.
namespace InstagramURLResolver {

using TimePoint = std::chrono::system_clock::time_point;

// The expiry a link carries in its first query item "oe": seconds since 1970
// in hexadecimal, optionally signed. None when the link has no readable item.
// Times the clock cannot hold are taken as its earliest or latest time.
std::optional<TimePoint> expiryDate(std::string_view fromURL);

// True only when the expiry is known and lies strictly before `now`.
bool looksExpired(std::string_view url, TimePoint now);

// A 403 always asks for a fresh link; otherwise the expiry decides.
bool shouldReResolve(std::string_view url, std::optional<int> httpStatus, TimePoint now);

// The downloader's command line for the one post. The cookie file wins over
// the browser. Throws InstagramURLError when the text is no shortcode, so
// nothing else can reach the URL.
std::vector<std::string> buildSinglePostArguments(const std::string& shortcode,
                                                  const std::optional<std::filesystem::path>& cookiesPath,
                                                  const std::optional<std::string>& browserSpec,
                                                  const std::optional<std::string>& userAgent);

// The media URL of the first file entry; none for unreadable output.
std::optional<std::string> parseFreshURL(std::string_view jsonOutput);

// Runs the downloader for one post with the given credentials. No account
// lookup, no request counting, no logging. Throws InstagramURLError,
// InstagramURLResolverError and the runner's errors.
std::optional<std::string> resolve(const std::string& shortcode,
                                   const std::optional<std::filesystem::path>& cookiesPath,
                                   const std::optional<std::string>& browserSpec,
                                   const std::optional<std::string>& userAgent, const BinaryManager& binaryManager,
                                   const Subprocess& subprocess, std::stop_token stop = {});

// A fresh media URL for a stored Instagram episode, fetched with the active
// primary account, or none when the episode has no shortcode, there is no
// such account or the post yields no file. A run that exits 0 counts one
// request against the account's day (`now`); the episode row is not
// written. Cookie files made for the run are gone when this returns or
// throws. Throws InstagramURLError for a stored shortcode of the wrong
// shape, the database's and the materializer's errors,
// InstagramURLResolverError and the runner's errors.
std::optional<std::string> freshURLForEpisode(const Episode& episode, StateStore& store, KeychainStore& keychain,
                                              TimePoint now, const BinaryManager& binaryManager,
                                              const Subprocess& subprocess, std::stop_token stop = {});

}  // namespace InstagramURLResolver

}  // namespace quillary
