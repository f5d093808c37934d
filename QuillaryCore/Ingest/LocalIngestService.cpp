#include "QuillaryCore/Ingest/LocalIngestService.hpp"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Http/Url.hpp"
#include "Platform/Http/UrlComponents.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Automation/FolderScan.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/WatchlistFileCoordinator.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;
using platform::unicode::isBlank;
using platform::unicode::trimmingWhitespace;

constexpr const char* kComponent = "LocalIngest";

const char* flag(bool value) { return value ? "true" : "false"; }

std::string localSource() { return std::string(rawValue(ShowSourceKind::local)); }

// Absolute and without "." or ".." pieces, so one file always gives one guid.
fs::path normalisedAbsolute(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// The path's pieces, without the empty one a trailing "/" leaves.
std::vector<std::string> components(const fs::path& path) {
    std::vector<std::string> pieces;
    for (const fs::path& piece : path) {
        if (!piece.empty()) pieces.push_back(piece.string());
    }
    return pieces;
}

std::chrono::system_clock::time_point modificationTime(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(file, error);
    if (error) return std::chrono::system_clock::now();
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
}

std::optional<std::string> trimmedOrAbsent(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    return trimmingWhitespace(*text);
}

Show pseudoShow(const std::string& slug, const std::string& title, const std::string& artworkURL,
                const std::optional<std::string>& author, const std::string& source) {
    // Every other field keeps its default; the placeholder date becomes
    // today's when the show is added.
    Show show;
    show.slug = slug;
    show.title = title;
    show.enabled = false;
    show.oneOff = true;
    show.artworkUrl = artworkURL;
    show.source = source;
    show.author = author;
    show.creator = author;
    return show;
}

std::string normalisedSource(const std::string& source) {
    std::string word = platform::unicode::lowercased(trimmingWhitespace(source));
    return word.empty() ? "other" : word;
}

}  // namespace

LocalIngestService::LocalIngestService(StateStore& store, std::optional<std::filesystem::path> watchlistURL)
    : store_(store), watchlistURL_(std::move(watchlistURL)) {}

std::vector<IngestResult> LocalIngestService::import(const std::vector<std::filesystem::path>& fileURLs) {
    const std::string slug(localFilesBucketSlug);
    ensureLocalShow(slug, std::string(localFilesBucketTitle), "", std::nullopt, localSource());
    return takeIn(fileURLs, slug);
}

std::vector<IngestResult> LocalIngestService::importFolder(const std::filesystem::path& url) {
    std::error_code error;
    if (!fs::is_directory(url, error)) return import({url});

    const fs::path folder = normalisedAbsolute(url);
    const std::string name = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
    const std::string slug = slugForFolderName(name);
    ensureLocalShow(slug, name.empty() ? std::string(localFilesBucketTitle) : name, "", std::nullopt, localSource());
    return takeIn(FolderScan::newMediaFiles(url, {}), slug);
}

IngestResult LocalIngestService::importURL(const std::string& title, const std::string& webpageURL,
                                           const std::string& showSlug, const std::string& showTitle,
                                           const std::string& artworkURL, const std::optional<std::string>& author,
                                           const std::string& source) {
    ensureLocalShow(showSlug, showTitle, artworkURL, author, source);

    const std::string guid = "local:" + fnv1aHex(webpageURL);
    const auto inserted =
        store_.episodes().upsertEpisodeFromFeed(showSlug, guid, title, TimeText::utcDay(std::chrono::system_clock::now()),
                                                webpageURL, std::nullopt, EpisodeStatus::pending);
    Log::debug(kComponent, "LocalIngestService: URL import",
               {{"guid", guid}, {"new", flag(inserted.has_value())}, {"show", showSlug}});

    const bool readsAsURL = !webpageURL.empty() && platform::http::UrlComponents::parse(webpageURL).has_value();
    std::string resultURL =
        readsAsURL ? webpageURL : platform::http::fileURLText(normalisedAbsolute(fs::path(webpageURL)));
    return IngestResult{std::move(resultURL), guid, showSlug, inserted.has_value()};
}

std::string LocalIngestService::slugForWatch(const std::filesystem::path& fileURL, const std::filesystem::path& root) {
    const std::vector<std::string> file = components(normalisedAbsolute(fileURL));
    const std::vector<std::string> base = components(normalisedAbsolute(root));
    const bool underRoot = file.size() > base.size() && std::equal(base.begin(), base.end(), file.begin());
    // Two pieces left at least: the file sits in a sub-folder of the root.
    if (!underRoot || file.size() - base.size() < 2) return std::string(localFilesBucketSlug);
    return TextNormalization::slugify(file[base.size()]);
}

std::string LocalIngestService::slugForFolderName(std::string_view name) {
    const std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(name);
    return trimmed.empty() ? std::string(localFilesBucketSlug) : TextNormalization::slugify(trimmed);
}

bool LocalIngestService::isOneOffGuid(std::string_view guid) { return guid.starts_with("local:"); }

std::string LocalIngestService::fnv1aHex(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:016x}", hash);
}

void LocalIngestService::ensureLocalShow(const std::string& slug, const std::string& title,
                                         const std::string& artworkURL, const std::optional<std::string>& author,
                                         const std::string& source) {
    if (!watchlistURL_) return;
    Watchlist shows;
    try {
        shows = WatchlistFileCoordinator::read(*watchlistURL_);
    } catch (const std::exception&) {
        // Counted as empty; the guarded save below refuses to overwrite it.
    }
    const std::optional<std::string> trimmedAuthor = trimmedOrAbsent(author);
    const auto existing =
        std::find_if(shows.shows.begin(), shows.shows.end(), [&](const Show& show) { return show.slug == slug; });
    WatchlistStore store(shows);

    if (existing == shows.shows.end()) {
        const std::string word = normalisedSource(source);
        store.add(pseudoShow(slug, title, artworkURL, trimmedAuthor, word));
        store.save(*watchlistURL_);
        Log::info(kComponent, "LocalIngestService: created one-off pseudo-show",
                  {{"slug", slug},
                   {"title", title},
                   {"source", word},
                   {"author", trimmedAuthor.value_or("none")},
                   {"artwork", artworkURL.empty() ? "none" : "yes"}});
        return;
    }
    if (artworkURL.empty() && !trimmedAuthor) return;

    // Best effort: an existing pseudo-show keeps working with stale metadata.
    try {
        RefreshedMetadata metadata;
        metadata.author = trimmedAuthor;
        if (!artworkURL.empty()) metadata.artworkURL = artworkURL;
        store.updateMetadata(slug, metadata, *watchlistURL_);
    } catch (const std::exception&) {
        // The show's metadata is a courtesy; the import itself stands without it.
    }
    if (!trimmedAuthor || !isBlank(existing->creator.value_or(""))) return;
    try {
        store.updateCreator(slug, trimmedAuthor, *watchlistURL_);
    } catch (const std::exception&) {
        // The creator is a courtesy; the import itself stands without it.
    }
}

std::vector<IngestResult> LocalIngestService::takeIn(const std::vector<std::filesystem::path>& files,
                                                     const std::string& showSlug) {
    std::vector<IngestResult> results;
    for (const fs::path& file : files) {
        if (!FolderScan::isIngestable(file, FolderScan::mediaExtensions())) continue;
        try {
            results.push_back(registerFile(file, showSlug));
        } catch (const std::exception& error) {
            Log::warn(kComponent, "LocalIngestService: failed to register file",
                      {{"file", file.filename().string()}, {"error", LogRedaction::errorLogText(error)}});
        }
    }
    return results;
}

IngestResult LocalIngestService::registerFile(const std::filesystem::path& file, const std::string& showSlug) {
    const fs::path path = normalisedAbsolute(file);
    const std::string guid = "local:" + fnv1aHex(path.string());
    const std::string url = platform::http::fileURLText(path);
    const auto inserted =
        store_.episodes().upsertEpisodeFromFeed(showSlug, guid, path.stem().string(), TimeText::utcDay(modificationTime(path)),
                                                url, std::nullopt, EpisodeStatus::pending);
    Log::debug(kComponent, "LocalIngestService: registered file",
               {{"guid", guid}, {"new", flag(inserted.has_value())}, {"show", showSlug}, {"file", path.filename().string()}});
    return IngestResult{url, guid, showSlug, inserted.has_value()};
}

}  // namespace quillary
