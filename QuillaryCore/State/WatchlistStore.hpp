#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/BackfillMode.hpp"
#include "QuillaryCore/Models/RefreshedMetadata.hpp"
#include "QuillaryCore/State/ShowProvenanceWriter.hpp"
#include "QuillaryCore/State/Watchlist.hpp"

namespace quillary {

struct PodcastAddition {
    std::string feedURL{};
    std::string title{};
    std::string author{};
    std::optional<std::string> artworkURL{};
    std::string language{};
    BackfillMode backfillMode = BackfillMode::all;
    std::int64_t backfillN = 10;
    std::string backfillSince{};
};

struct YouTubeAddition {
    std::string channelID{};
    std::string title{};
    std::string author{};
    bool skipShorts = true;
    bool includeVideos = true;
    std::string language{};
    BackfillMode backfillMode = BackfillMode::all;
    std::int64_t backfillN = 10;
    std::string backfillSince{};
};

struct InstagramAddition {
    std::string handle{};
    bool reels = true;
    bool posts = true;
    bool stories = true;
    // The depth of the first fetch: "forward", "last_n" or "full".
    std::string backfillMode = "forward";
    std::int64_t backfillN = 0;
    BackfillMode unifiedBackfillMode = BackfillMode::all;
    std::int64_t unifiedBackfillN = 10;
    std::string unifiedBackfillSince{};
};

struct Reconnection {
    std::string slug{};
    std::string rss{};
    std::string title{};
    std::optional<std::string> author{};
    std::optional<std::string> artworkURL{};
    // "podcast", "youtube", "instagram" or "other".
    std::string platform{};
};

// The editor of watchlist.yaml through which every change of the followed
// shows goes. Each operation changes the store's copy at once and records
// itself as a pending edit; saving re-reads the file under the file
// coordination, replays the pending edits on that fresh content and writes
// the result, so changes that others made in the meantime survive. Make one
// store per change and use it from one thread.
class WatchlistStore {
public:
    using Edit = std::function<void(Watchlist&)>;

    // Throws the coordinated read's errors.
    static WatchlistStore load(const std::filesystem::path& url);
    explicit WatchlistStore(Watchlist watchlist);

    const Watchlist& watchlist() const { return watchlist_; }
    bool hasPendingEdit() const { return !pendingEdits_.empty(); }

    // Lower-cased; each run of characters that are not letters or numbers
    // (of any script) becomes one "-"; no leading or trailing "-"; "show"
    // when nothing remains.
    static std::string slugify(std::string_view text);

    // Without a save. `add` replaces the show with the same slug, else the
    // one with the same non-empty feed, keeping its date; otherwise it
    // appends and answers true.
    bool add(Show show);
    void remove(const std::string& slug);

    // Throws the coordination's, the load's, the shrink guard's or the
    // write's error and keeps the pending edits then.
    void save(const std::filesystem::path& url);

    // Change the first show with the slug, then save. Texts are trimmed of
    // spaces and tabs; a blank or absent one removes the field.
    void updateAuthor(const std::string& slug, const std::optional<std::string>& author, const std::filesystem::path& url);
    void updateCreator(const std::string& slug, const std::optional<std::string>& creator,
                       const std::filesystem::path& url);
    void updateTitle(const std::string& slug, const std::optional<std::string>& customTitle,
                     const std::filesystem::path& url);
    void updateLanguage(const std::string& slug, const std::string& language, const std::filesystem::path& url);
    void updateWhisperPrompt(const std::string& slug, const std::string& prompt, const std::filesystem::path& url);
    void updateDurationLimits(const std::string& slug, std::int64_t minSec, std::int64_t maxSec,
                              const std::filesystem::path& url);
    void updateAssumeSpeech(const std::string& slug, bool assumeSpeech, const std::filesystem::path& url);
    void updateEnabled(const std::string& slug, bool enabled, const std::filesystem::path& url);
    void updateBackfill(const std::string& slug, BackfillMode mode, std::int64_t n, const std::string& since,
                        const std::filesystem::path& url);
    void updateMediaRetentionOverride(const std::string& slug, std::int64_t days, const std::filesystem::path& url);
    void updateMetadata(const std::string& slug, const RefreshedMetadata& metadata, const std::filesystem::path& url);

    // Change every listed show, then save.
    void updateCreators(const std::vector<std::string>& slugs, const std::optional<std::string>& creator,
                        const std::filesystem::path& url);
    // Groups the shows under one creator; shows without artwork take the
    // fallback.
    void mergeShows(const std::vector<std::string>& slugs, const std::string& creator, const std::string& artworkFallback,
                    const std::filesystem::path& url);

    // Build the show, add it and save; the save's errors are thrown.
    void addPodcast(const PodcastAddition& addition, const std::filesystem::path& url);
    void addYouTube(const YouTubeAddition& addition, const std::filesystem::path& url);
    Show addInstagram(const InstagramAddition& addition, const std::filesystem::path& url);
    Show addYtDlp(const std::string& channelURL, const std::string& title, const std::string& author,
                  const std::filesystem::path& url);
    // Follows an orphaned show again and, with a writer, records where it
    // came from; a failure of that record is ignored.
    void reconnectShow(const Reconnection& reconnection, ShowProvenanceWriter* provenance,
                       const std::filesystem::path& url);

private:
    void record(Edit edit);
    void recordAndSave(Edit edit, const std::filesystem::path& url);
    void editShow(const std::string& slug, std::function<void(Show&)> change, const std::filesystem::path& url);

    Watchlist watchlist_;
    // Applied in call order on every replay.
    std::vector<Edit> pendingEdits_;
};

}  // namespace quillary
