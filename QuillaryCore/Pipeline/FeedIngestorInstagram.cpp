#include <chrono>
#include <functional>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Instagram/AccountHealthClassifier.hpp"
#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/CookieHarvester.hpp"
#include "QuillaryCore/Instagram/InstagramCredentialMaterializer.hpp"
#include "QuillaryCore/Instagram/InstagramEnumerator.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Pipeline/InstagramPollError.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "FeedIngestor";
constexpr const char* kRange = "1-40";
constexpr auto kTransientCooldown = std::chrono::seconds(1800);

using Clock = std::chrono::system_clock;

// Account bookkeeping the poll does not depend on: a failing write is ignored.
void bestEffort(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::exception&) {
        // Best effort by design, see above.
    }
}

std::string failureText(const std::exception& error) {
    if (const auto* client = dynamic_cast<const ReelpullClientError*>(&error)) {
        switch (client->kind()) {
            case ReelpullClientError::Kind::subprocessFailed:
            case ReelpullClientError::Kind::outputParsingFailed: return client->detail();
            case ReelpullClientError::Kind::binaryNotFound: return "binary not found";
        }
    }
    return error.what();
}

// The downloader may rewrite the cookie file with refreshed cookies; keep
// the keychain's copy in step so the next run signs in with them.
void restoreRotatedCookies(const MaterializedInstagramCreds& creds, const std::string& accountId,
                           KeychainStore& keychain, const std::string& slug) {
    if (!creds.cookiesPath) return;
    const auto stored = CookieHarvester::loadCookieFileText(accountId, keychain);
    if (!stored) return;
    std::string current;
    try {
        current = platform::files::readFile(*creds.cookiesPath);
    } catch (const std::exception&) {
        return;
    }
    if (current == *stored || !platform::unicode::isValidUTF8(current)) return;
    bestEffort([&] { keychain.set(SecretBytes(current.begin(), current.end()), "ig_cookies_" + accountId); });
    Log::debug(kComponent, "Instagram cookie rotated — re-stored to Keychain", {{"slug", slug}, {"account", accountId}});
}

}  // namespace

std::string FeedIngestor::instagramHandle(const Show& show) {
    try {
        const InstagramURL parsed = InstagramURL::parse(show.rss);
        if (parsed.kind == InstagramURL::Kind::profile || parsed.kind == InstagramURL::Kind::story) return parsed.value;
    } catch (const InstagramURLError&) {
        // Not a link: the text is read as a bare handle below.
    }
    std::string text = platform::unicode::trimmingWhitespaceAndNewlines(show.rss);
    if (text.starts_with('@')) text.erase(0, 1);
    return platform::unicode::lowercased(text);
}

void FeedIngestor::recordInstagramFailure(const std::exception& error, const std::string& accountId,
                                          Clock::time_point now, StateStore& store) {
    // A followed text that is no handle is refused before any request, so it
    // says nothing about the account; its message, which quotes the text, must
    // not be read as a sign-in failure either.
    if (dynamic_cast<const InstagramURLError*>(&error)) return;
    const AccountHealthStatus status = AccountHealthClassifier::classify(failureText(error), std::nullopt);
    bestEffort([&] { AccountPool::incrementFailure(accountId, store); });
    bestEffort([&] { AccountPool::markHealth(accountId, status, TimeText::utcSeconds(now), store); });
    switch (status) {
        case AccountHealthStatus::reauthNeeded:
        case AccountHealthStatus::suspended:
            bestEffort([&] { InstagramRateState::pauseForChallenge(accountId, store); });
            break;
        case AccountHealthStatus::transient:
            bestEffort([&] { InstagramRateState::setCooldown(accountId, now + kTransientCooldown, store); });
            break;
        case AccountHealthStatus::ok: break;
    }
}

std::string FeedIngestor::primaryInstagramAccount(const Show& show, StateStore& store, Clock::time_point now) {
    const auto account = AccountPool::activePrimary(store);
    if (!account) {
        Log::warn(kComponent, "Instagram poll aborted — no active primary account", {{"slug", show.slug}});
        throw FeedIngestorError::fetchFailed(std::make_exception_ptr(InstagramPollError::noActiveAccount()));
    }
    const std::string& id = account->accountId;
    if (InstagramRateState::isChallengePaused(id, store)) {
        Log::warn(kComponent, "Instagram poll aborted — account challenge-paused", {{"slug", show.slug}, {"account", id}});
        throw FeedIngestorError::fetchFailed(
            std::make_exception_ptr(InstagramPollError::rateLimited(id, "challenge_paused")));
    }
    if (InstagramRateState::isInCooldown(id, now, store)) {
        Log::warn(kComponent, "Instagram poll aborted — account in cooldown", {{"slug", show.slug}, {"account", id}});
        throw FeedIngestorError::fetchFailed(std::make_exception_ptr(InstagramPollError::rateLimited(id, "cooldown")));
    }
    return id;
}

PollResult FeedIngestor::pollInstagram(const Show& show, StateStore& store, EpisodeStatus newEpisodeStatus,
                                       std::stop_token stop) const {
    const auto now = Clock::now();
    const std::string accountId = primaryInstagramAccount(show, store, now);

    // The destructor removes the cookie file on every way out.
    MaterializedInstagramCreds creds = InstagramCredentialMaterializer::materialize(accountId, *keychain_, store);
    if (!creds.browserSpec && !creds.cookiesPath) {
        Log::warn(kComponent, "Instagram poll — no stored cookie blob for account (unauthenticated attempt)",
                  {{"slug", show.slug}, {"account", accountId}});
    }
    const auto client = igClientFactory_(creds.cookiesPath, creds.browserSpec, creds.userAgent, kRange);
    const auto known = store.instagram().instagramKnownShortcodes(show.slug);
    const auto cursor = store.instagram().instagramCursor(show.slug);
    const std::string handle = instagramHandle(show);
    Log::debug(kComponent, "Instagram enumeration starting",
               {{"slug", show.slug},
                {"account", accountId},
                {"handle", handle},
                {"known", std::to_string(known.size())},
                {"cookieSource", creds.browserSpec ? "browser" : "file"}});

    EnumerationResult listing;
    try {
        const std::optional<std::string> lastSeen =
            cursor ? std::optional<std::string>(cursor->lastShortcodeSeen) : std::nullopt;
        listing = InstagramEnumerator::enumerate(show.slug, handle, known, lastSeen, *client, stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception& failure) {
        recordInstagramFailure(failure, accountId, now, store);
        recordFailure(show.slug, store);
        Log::error(kComponent, "Instagram enumeration failed",
                   {{"slug", show.slug}, {"account", accountId}, {"error", LogRedaction::scrubbedError(failure)}});
        throw FeedIngestorError::fetchFailed(std::current_exception());
    }
    restoreRotatedCookies(creds, accountId, *keychain_, show.slug);

    PollResult result;
    for (const ReelpullItem& item : listing.newItems) {
        if (!item.shortcode) continue;
        const std::string pubDate = item.timestamp ? TimeText::utcSeconds(*item.timestamp) : Event::nowISO();
        auto inserted =
            store.episodes().upsertInstagramEpisode(show.slug, *item.shortcode, item.caption, item.mediaType, item.url,
                                                    handle, pubDate, newEpisodeStatus);
        if (!inserted) continue;
        Log::debug(kComponent, "New Instagram post upserted", {{"slug", show.slug}, {"shortcode", *item.shortcode}});
        result.episodes.push_back(std::move(*inserted));
    }
    if (listing.newCursor) store.instagram().upsertInstagramCursor(show.slug, *listing.newCursor, Event::nowISO());

    const auto scanned = static_cast<std::int64_t>(listing.newItems.size());
    const std::int64_t spent = InstagramRateState::estimatedRequests(scanned);
    const std::string nowText = TimeText::utcSeconds(now);
    bestEffort([&] { InstagramRateState::spend(accountId, spent, now, store); });
    bestEffort([&] { AccountPool::markHealth(accountId, AccountHealthStatus::ok, nowText, store); });
    bestEffort([&] { AccountPool::recordFollow(accountId, handle, store); });
    bestEffort([&] { AccountPool::touchLastUsed(accountId, nowText, store); });
    Log::info(kComponent, "Instagram poll done",
              {{"slug", show.slug},
               {"account", accountId},
               {"new", std::to_string(result.episodes.size())},
               {"scanned", std::to_string(scanned)},
               {"spent", std::to_string(spent)}});
    recordSuccess(show.slug, store);
    creds.cleanup();
    return result;
}

}  // namespace quillary
