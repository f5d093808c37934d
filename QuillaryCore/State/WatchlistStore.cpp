#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

using platform::unicode::isBlank;
using platform::unicode::trimmingWhitespace;

// The trimmed text, none when absent or blank.
std::optional<std::string> trimmedOrAbsent(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    return trimmingWhitespace(*text);
}

// The values every add operation starts from.
Show newShow(std::string slug, std::string title, std::string rss, std::string source) {
    Show show;
    show.slug = std::move(slug);
    show.title = std::move(title);
    show.rss = std::move(rss);
    show.source = std::move(source);
    return show;
}

bool applyAdd(Show show, Watchlist& watchlist) {
    auto& shows = watchlist.shows;
    auto sameSlug = std::find_if(shows.begin(), shows.end(), [&](const Show& s) { return s.slug == show.slug; });
    auto replaced = sameSlug;
    if (replaced == shows.end() && !show.rss.empty()) {
        replaced = std::find_if(shows.begin(), shows.end(), [&](const Show& s) { return s.rss == show.rss; });
    }
    if (replaced != shows.end()) {
        show.addedAt = replaced->addedAt;
        *replaced = std::move(show);
        return false;
    }
    if (show.addedAt == Show::defaultAddedAt) show.addedAt = TimeText::utcDay(std::chrono::system_clock::now());
    shows.push_back(std::move(show));
    return true;
}

Show* firstWithSlug(Watchlist& watchlist, const std::string& slug) {
    for (Show& show : watchlist.shows) {
        if (show.slug == slug) return &show;
    }
    return nullptr;
}

bool contains(const std::vector<std::string>& slugs, const std::string& slug) {
    return std::find(slugs.begin(), slugs.end(), slug) != slugs.end();
}

const char* flag(bool value) { return value ? "true" : "false"; }

// The show as the saved list holds it (its date stamped or carried over).
Show storedOrBuilt(const Watchlist& watchlist, const Show& built) {
    for (const Show& show : watchlist.shows) {
        if (show.slug == built.slug) return show;
    }
    return built;
}

}  // namespace

WatchlistStore WatchlistStore::load(const std::filesystem::path& url) {
    return WatchlistStore(WatchlistFileCoordinator::read(url));
}

WatchlistStore::WatchlistStore(Watchlist watchlist) : watchlist_(std::move(watchlist)) {}

std::string WatchlistStore::slugify(std::string_view text) {
    std::string slug;
    bool lastWasSeparator = false;
    for (const std::string& character : platform::unicode::graphemeClusters(platform::unicode::lowercased(text))) {
        if (platform::unicode::isLetter(character) || platform::unicode::isNumber(character)) {
            slug += character;
            lastWasSeparator = false;
        } else if (!slug.empty() && !lastWasSeparator) {
            slug += '-';
            lastWasSeparator = true;
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug.empty() ? "show" : slug;
}

void WatchlistStore::record(Edit edit) {
    edit(watchlist_);
    pendingEdits_.push_back(std::move(edit));
}

void WatchlistStore::recordAndSave(Edit edit, const std::filesystem::path& url) {
    record(std::move(edit));
    save(url);
}

void WatchlistStore::editShow(const std::string& slug, std::function<void(Show&)> change,
                              const std::filesystem::path& url) {
    recordAndSave(
        [slug, change](Watchlist& watchlist) {
            if (Show* show = firstWithSlug(watchlist, slug)) change(*show);
        },
        url);
}

bool WatchlistStore::add(Show show) {
    bool appended = applyAdd(show, watchlist_);
    pendingEdits_.push_back([show](Watchlist& watchlist) { applyAdd(show, watchlist); });
    return appended;
}

void WatchlistStore::remove(const std::string& slug) {
    record([slug](Watchlist& watchlist) {
        std::erase_if(watchlist.shows, [&](const Show& show) { return show.slug == slug; });
    });
}

void WatchlistStore::save(const std::filesystem::path& url) {
    if (pendingEdits_.empty()) {
        Watchlist copy = watchlist_;
        WatchlistFileCoordinator::perform<bool>(
            url, [&](const Watchlist&) { return WatchlistChange<bool>{copy, true}; });
        return;
    }
    const std::vector<Edit>& edits = pendingEdits_;
    Watchlist saved = WatchlistFileCoordinator::perform<Watchlist>(url, [&](const Watchlist& fresh) {
        Watchlist replayed = fresh;
        for (const Edit& edit : edits) edit(replayed);
        return WatchlistChange<Watchlist>{replayed, replayed};
    });
    watchlist_ = std::move(saved);
    pendingEdits_.clear();
}

void WatchlistStore::updateAuthor(const std::string& slug, const std::optional<std::string>& author,
                                  const std::filesystem::path& url) {
    editShow(slug, [value = trimmedOrAbsent(author)](Show& show) { show.author = value; }, url);
}

void WatchlistStore::updateCreator(const std::string& slug, const std::optional<std::string>& creator,
                                   const std::filesystem::path& url) {
    editShow(slug, [value = trimmedOrAbsent(creator)](Show& show) { show.creator = value; }, url);
}

void WatchlistStore::updateTitle(const std::string& slug, const std::optional<std::string>& customTitle,
                                 const std::filesystem::path& url) {
    editShow(slug, [value = trimmedOrAbsent(customTitle)](Show& show) { show.customTitle = value; }, url);
}

void WatchlistStore::updateLanguage(const std::string& slug, const std::string& language,
                                    const std::filesystem::path& url) {
    editShow(slug, [language](Show& show) { show.language = language; }, url);
}

void WatchlistStore::updateWhisperPrompt(const std::string& slug, const std::string& prompt,
                                         const std::filesystem::path& url) {
    editShow(slug, [prompt](Show& show) { show.whisperPrompt = prompt; }, url);
}

void WatchlistStore::updateDurationLimits(const std::string& slug, std::int64_t minSec, std::int64_t maxSec,
                                          const std::filesystem::path& url) {
    editShow(
        slug,
        [minSec, maxSec](Show& show) {
            show.minDurationSec = minSec;
            show.maxDurationSec = maxSec;
        },
        url);
}

void WatchlistStore::updateAssumeSpeech(const std::string& slug, bool assumeSpeech, const std::filesystem::path& url) {
    editShow(slug, [assumeSpeech](Show& show) { show.assumeSpeech = assumeSpeech; }, url);
}

void WatchlistStore::updateEnabled(const std::string& slug, bool enabled, const std::filesystem::path& url) {
    editShow(slug, [enabled](Show& show) { show.enabled = enabled; }, url);
}

void WatchlistStore::updateBackfill(const std::string& slug, BackfillMode mode, std::int64_t n,
                                    const std::string& since, const std::filesystem::path& url) {
    editShow(
        slug,
        [mode, n, since](Show& show) {
            show.backfillMode = std::string(rawValue(mode));
            show.backfillN = n;
            show.backfillSince = since;
        },
        url);
}

void WatchlistStore::updateMediaRetentionOverride(const std::string& slug, std::int64_t days,
                                                  const std::filesystem::path& url) {
    editShow(slug, [days](Show& show) { show.mediaRetentionOverrideDays = days; }, url);
}

void WatchlistStore::updateMetadata(const std::string& slug, const RefreshedMetadata& metadata,
                                    const std::filesystem::path& url) {
    editShow(
        slug,
        [metadata](Show& show) {
            if (auto title = trimmedOrAbsent(metadata.title)) show.title = *title;
            if (auto artwork = trimmedOrAbsent(metadata.artworkURL)) show.artworkUrl = *artwork;
            if (auto author = trimmedOrAbsent(metadata.author)) {
                show.author = author;
            } else if (auto handle = trimmedOrAbsent(metadata.handle); handle && !trimmedOrAbsent(show.author)) {
                show.author = handle;
            }
        },
        url);
}

void WatchlistStore::updateCreators(const std::vector<std::string>& slugs, const std::optional<std::string>& creator,
                                    const std::filesystem::path& url) {
    recordAndSave(
        [slugs, value = trimmedOrAbsent(creator)](Watchlist& watchlist) {
            for (Show& show : watchlist.shows) {
                if (contains(slugs, show.slug)) show.creator = value;
            }
        },
        url);
}

void WatchlistStore::mergeShows(const std::vector<std::string>& slugs, const std::string& creator,
                                const std::string& artworkFallback, const std::filesystem::path& url) {
    recordAndSave(
        [slugs, person = trimmedOrAbsent(creator), fallback = trimmingWhitespace(artworkFallback)](Watchlist& watchlist) {
            for (Show& show : watchlist.shows) {
                if (!contains(slugs, show.slug)) continue;
                show.creator = person;
                if (!fallback.empty() && isBlank(show.artworkUrl)) show.artworkUrl = fallback;
            }
        },
        url);
}

void WatchlistStore::addPodcast(const PodcastAddition& addition, const std::filesystem::path& url) {
    Show show = newShow(slugify(addition.title), addition.title, addition.feedURL,
                        std::string(rawValue(ShowSourceKind::podcast)));
    show.language = Show::isAutoLanguage(addition.language) ? "" : Show::primaryLanguageSubtag(addition.language);
    show.artworkUrl = addition.artworkURL.value_or("");
    show.backfillMode = std::string(rawValue(addition.backfillMode));
    show.backfillN = addition.backfillN;
    show.backfillSince = addition.backfillSince;
    show.author = trimmedOrAbsent(addition.author);
    Log::info("Watchlist", "Podcast added", {{"slug", show.slug}, {"language", show.language.empty() ? "auto" : show.language}});
    add(show);
    save(url);
}

void WatchlistStore::addYouTube(const YouTubeAddition& addition, const std::filesystem::path& url) {
    Show show = newShow(slugify(addition.title), addition.title,
                        "https://www.youtube.com/feeds/videos.xml?channel_id=" + addition.channelID,
                        std::string(rawValue(ShowSourceKind::youtube)));
    show.language = addition.language == "Auto" ? "" : addition.language;
    show.skipShorts = addition.skipShorts;
    show.includeVideos = addition.includeVideos;
    show.backfillMode = std::string(rawValue(addition.backfillMode));
    show.backfillN = addition.backfillN;
    show.backfillSince = addition.backfillSince;
    show.author = trimmedOrAbsent(addition.author);
    add(show);
    save(url);
}

Show WatchlistStore::addInstagram(const InstagramAddition& addition, const std::filesystem::path& url) {
    std::string handle = addition.handle;
    if (!handle.empty() && handle[0] == '@') handle.erase(0, 1);
    handle = platform::unicode::lowercased(handle);
    Log::debug("WatchlistStore", "addInstagram: normalised handle", {{"raw", addition.handle}, {"normalised", handle}});

    Show show = newShow(slugify(handle), "@" + handle, "", std::string(rawValue(ShowSourceKind::instagram)));
    show.igReels = addition.reels;
    show.igPosts = addition.posts;
    show.igStories = addition.stories;
    show.igBackfillMode = addition.backfillMode;
    show.igBackfillN = addition.backfillN;
    show.backfillMode = std::string(rawValue(addition.unifiedBackfillMode));
    show.backfillN = addition.unifiedBackfillN;
    show.backfillSince = addition.unifiedBackfillSince;
    show.author = "@" + handle;
    add(show);
    save(url);
    Log::info("WatchlistStore", "addInstagram: show added/updated",
              {{"slug", show.slug},
               {"handle", "@" + handle},
               {"reels", flag(show.igReels)},
               {"posts", flag(show.igPosts)},
               {"stories", flag(show.igStories)},
               {"backfillMode", show.igBackfillMode},
               {"backfillN", std::to_string(show.igBackfillN)}});
    return storedOrBuilt(watchlist_, show);
}

Show WatchlistStore::addYtDlp(const std::string& channelURL, const std::string& title, const std::string& author,
                              const std::filesystem::path& url) {
    Show show = newShow(slugify(title), title, channelURL, std::string(rawValue(ShowSourceKind::ytdlp)));
    show.author = trimmedOrAbsent(author);
    Log::debug("WatchlistStore", "addYtDlp: adding show",
               {{"slug", show.slug}, {"url", URLSafety::loggableURL(channelURL)}});
    add(show);
    save(url);
    Log::info("WatchlistStore", "addYtDlp: show added/updated", {{"slug", show.slug}, {"author", show.author.value_or("")}});
    return storedOrBuilt(watchlist_, show);
}

void WatchlistStore::reconnectShow(const Reconnection& reconnection, ShowProvenanceWriter* provenance,
                                   const std::filesystem::path& url) {
    std::string title = isBlank(reconnection.title) ? reconnection.slug : trimmingWhitespace(reconnection.title);
    Show show = newShow(reconnection.slug, title, reconnection.rss, reconnection.platform);
    show.artworkUrl = reconnection.artworkURL.value_or("");
    show.author = trimmedOrAbsent(reconnection.author);
    add(show);
    save(url);
    if (provenance != nullptr) {
        try {
            provenance->writeProvenance(reconnection.slug, reconnection.platform, reconnection.rss, TimeText::utcSeconds(std::chrono::system_clock::now()));
        } catch (const std::exception&) {
            // The show is followed again; only its provenance record is missing.
        }
    }
    Log::info("WatchlistStore", "WatchlistStore.reconnectShow: orphaned show reconnected",
              {{"slug", show.slug},
               {"rss", URLSafety::loggableURL(reconnection.rss)},
               {"title", title},
               {"platform", reconnection.platform}});
}

}  // namespace quillary
