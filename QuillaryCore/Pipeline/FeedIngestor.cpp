#include "QuillaryCore/Pipeline/FeedIngestor.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "Platform/Errors/ErrorText.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/FeedBackoff.hpp"
#include "QuillaryCore/Instagram/RealReelpullClient.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/Text/WholeNumber.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "FeedIngestor";

// A failing back-off query must not keep a feed from being polled.
bool backedOff(const std::string& slug, StateStore& store) {
    try {
        return FeedBackoff::inBackoff(slug, store, std::chrono::system_clock::now());
    } catch (const std::exception&) {
        return false;
    }
}

// At most three non-empty pieces between colons: empty pieces are skipped
// and count as no split, and the third piece keeps any further colons,
// which make it read as no number.
std::vector<std::string_view> durationPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        if (pieces.size() == 2 || colon == std::string_view::npos) {
            pieces.push_back(text);
            break;
        }
        if (colon > 0) pieces.push_back(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    return pieces;
}

// "h:m:s" or "m:s" in seconds; none when it does not fit in 64 bits, as a
// feed may hold any digits there.
std::optional<std::int64_t> sexagesimal(const std::vector<std::int64_t>& numbers) {
    std::int64_t total = 0;
    for (std::int64_t number : numbers) {
        if (__builtin_mul_overflow(total, 60, &total) || __builtin_add_overflow(total, number, &total)) {
            return std::nullopt;
        }
    }
    return total;
}

BinaryManager defaultTools() { return BinaryManager(Paths::toolsDir()); }

}  // namespace

FeedIngestorError::FeedIngestorError(Kind kind, std::string detail, std::exception_ptr underlying,
                                     const std::string& message)
    : platform::Error(message), kind_(kind), detail_(std::move(detail)), underlying_(std::move(underlying)) {}

FeedIngestorError FeedIngestorError::unsupportedSource(std::string source) {
    const std::string message =
        "This show cannot be refreshed: its source \"" + source + "\" is not one that can be polled.";
    return {Kind::unsupportedSource, std::move(source), nullptr, message};
}

FeedIngestorError FeedIngestorError::fetchFailed(std::exception_ptr underlying) {
    std::string text = platform::errorText(underlying);
    const std::string message = "The show could not be refreshed: " + text;
    return {Kind::fetchFailed, std::move(text), std::move(underlying), message};
}

std::string FeedIngestorError::logDescription() const {
    switch (kind_) {
        case Kind::unsupportedSource: return "unsupportedSource(\"" + detail_ + "\")";
        case Kind::fetchFailed: return "fetchFailed(" + LogRedaction::errorLogText(underlying_) + ")";
        case Kind::inBackoff: return "inBackoff";
        case Kind::showDisabled: return "showDisabled";
    }
    return "showDisabled";
}

FeedIngestorError FeedIngestorError::inBackoff() {
    return {Kind::inBackoff, "", nullptr,
            "This show failed to refresh several times in a row and is paused for now; refresh it by hand to try "
            "again."};
}

FeedIngestorError FeedIngestorError::showDisabled() {
    return {Kind::showDisabled, "", nullptr, "This show is turned off; turn it on to refresh it."};
}

FeedIngestor::FeedIngestor(std::int64_t youtubeLimit, YouTubeResolver youtubeResolver,
                           std::optional<std::filesystem::path> watchlistURL, std::shared_ptr<KeychainStore> keychain,
                           IgClientFactory igClientFactory, std::optional<RedirectValidatingSession> feedSession,
                           std::optional<MediaURLResolver> mediaResolver)
    : youtubeLimit_(youtubeLimit),
      youtubeResolver_(std::move(youtubeResolver)),
      watchlistURL_(std::move(watchlistURL)),
      keychain_(std::move(keychain)),
      igClientFactory_(std::move(igClientFactory)),
      feedSession_(feedSession ? std::move(*feedSession) : URLSafety::redirectValidatingSession()),
      mediaResolver_(std::move(mediaResolver)) {}

FeedIngestor::IgClientFactory FeedIngestor::defaultIgClientFactory() {
    return [](const std::optional<std::filesystem::path>& cookiesPath, const std::optional<std::string>& browserSpec,
              const std::optional<std::string>& userAgent, const std::string& range) {
        return std::make_shared<RealReelpullClient>(defaultTools(), Subprocess(), cookiesPath, browserSpec, userAgent,
                                                    range);
    };
}

PollResult FeedIngestor::poll(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus, bool force,
                              std::stop_token stop) const {
    if (!show.enabled) {
        Log::debug(kComponent, "Poll skipped — show disabled", {{"slug", show.slug}});
        throw FeedIngestorError::showDisabled();
    }
    if (backedOff(show.slug, store)) {
        if (!force) {
            Log::debug(kComponent, "Poll skipped — in backoff", {{"slug", show.slug}});
            throw FeedIngestorError::inBackoff();
        }
        Log::info(kComponent, "Poll forced — bypassing backoff (user asked)", {{"slug", show.slug}});
    }
    Log::info(kComponent, "Poll starting",
              {{"slug", show.slug}, {"source", show.source}, {"feed", URLSafety::loggableURL(show.rss)}});
    if (const std::optional<ShowSourceKind> kind = show.sourceKind()) {
        switch (*kind) {
            case ShowSourceKind::podcast: return pollPodcast(show, store, newEpisodeStatus, std::move(stop));
            case ShowSourceKind::youtube: return pollYouTube(show, store, newEpisodeStatus, std::move(stop));
            case ShowSourceKind::instagram: return pollInstagram(show, store, newEpisodeStatus, std::move(stop));
            case ShowSourceKind::ytdlp: return pollYtDlp(show, store, newEpisodeStatus, std::move(stop));
            case ShowSourceKind::local:
                Log::debug(kComponent, "Poll skipped — local pseudo-show is not pollable", {{"slug", show.slug}});
                throw FeedIngestorError::unsupportedSource(std::string(rawValue(ShowSourceKind::local)));
        }
    }
    Log::warn(kComponent, "Poll skipped — unsupported source", {{"slug", show.slug}, {"source", show.source}});
    throw FeedIngestorError::unsupportedSource(show.source);
}

std::optional<std::int64_t> FeedIngestor::parseDurationSeconds(std::string_view text) {
    const std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    std::optional<std::int64_t> seconds;
    if (trimmed.find(':') == std::string::npos) {
        seconds = parseWholeNumber(trimmed);
    } else {
        std::vector<std::int64_t> numbers;
        for (std::string_view piece : durationPieces(trimmed)) {
            if (auto number = parseWholeNumber(piece)) numbers.push_back(*number);
        }
        if (numbers.size() == 2 || numbers.size() == 3) seconds = sexagesimal(numbers);
    }
    if (!seconds || *seconds < 1) return std::nullopt;
    return seconds;
}

void FeedIngestor::writeBackAuthor(const std::string& slug, const std::string& author) const {
    try {
        WatchlistStore watchlist(WatchlistFileCoordinator::read(*watchlistURL_));
        watchlist.updateAuthor(slug, author, *watchlistURL_);
    } catch (const std::exception&) {
        // The author is a courtesy; the poll's result does not depend on it.
    }
}

void FeedIngestor::resetLanguage(const std::string& slug) const {
    try {
        WatchlistStore watchlist(WatchlistFileCoordinator::read(*watchlistURL_));
        watchlist.updateLanguage(slug, "", *watchlistURL_);
    } catch (const std::exception&) {
        // The language is a courtesy; the poll's result does not depend on it.
    }
}

MediaURLResolver FeedIngestor::mediaResolver() const {
    if (mediaResolver_) return *mediaResolver_;
    return MediaURLResolver(defaultTools());
}

int FeedIngestor::entryLimit() const {
    return static_cast<int>(std::clamp<std::int64_t>(youtubeLimit_, 0, std::numeric_limits<int>::max()));
}

void FeedIngestor::recordFailure(const std::string& slug, StateStore& store) {
    try {
        FeedBackoff::onFailure(slug, store, std::chrono::system_clock::now());
    } catch (const std::exception&) {
        // Back-off bookkeeping must not turn a poll failure into a different error.
    }
}

void FeedIngestor::recordSuccess(const std::string& slug, StateStore& store) {
    try {
        FeedBackoff::onSuccess(slug, store);
    } catch (const std::exception&) {
        // Back-off bookkeeping must not fail a poll that succeeded.
    }
}

std::string FeedIngestor::publicationDate(StateStore& store, const std::string& guid, const std::string& listedDate,
                                          const std::string& dateForNewRow) {
    if (!listedDate.empty()) return listedDate;
    if (auto stored = store.episodes().episode(guid)) return stored->pubDate;
    return dateForNewRow;
}

std::string FeedIngestor::databasePathText() { return Paths::stateDatabaseURL().string(); }

}  // namespace quillary
