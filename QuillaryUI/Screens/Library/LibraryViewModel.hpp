#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/State/StateStoreRecords.hpp"
#include "QuillaryUI/Components/AvatarPalette.hpp"

namespace quillary::ui {

// One show row of the library.
struct LibraryShowItem {
    std::string id;
    Show show;
    std::int64_t episodeCount = 0;
    AvatarColors avatarColors;
    std::optional<std::string> artworkUrl;
    bool operator==(const LibraryShowItem&) const = default;
};

// The library browser's model as the data hub fills it. The hooks read the
// library database or the disk: they block, so callers run them off the
// interface thread.
class LibraryViewModel : public QObject {
    Q_OBJECT
public:
    using FetchEpisodes = std::function<std::vector<Episode>(const std::string& showSlug)>;

    LibraryViewModel(std::vector<LibraryShowItem> shows, FetchEpisodes fetchEpisodes);

    const std::vector<LibraryShowItem>& shows() const { return shows_; }
    const FetchEpisodes& fetchEpisodesClosure() const { return fetchEpisodes_; }

    std::function<std::vector<TranscriptHit>(const std::string& query)> searchTranscripts;
    std::function<std::optional<std::string>(const std::string& guid)> resolveShowSlug;
    std::function<std::vector<Episode>(std::int64_t limit)> fetchRecentlyImported;
    std::function<std::vector<Episode>(const std::vector<std::string>& guids)> fetchEpisodesByGuids;
    std::function<std::set<std::string>(const std::vector<Episode>& episodes)> resolveHasTranscript;
    std::function<std::set<std::string>(const std::vector<Episode>& episodes)> resolveHasTranscriptFast;

    const std::optional<LibraryShowItem>& selectedShow() const { return selectedShow_; }
    const std::vector<Episode>& episodes() const { return episodes_; }
    const std::set<std::string>& transcriptGuids() const { return transcriptGuids_; }
    const std::optional<Episode>& selectedEpisode() const { return selectedEpisode_; }
    // The list's filters arrive with the library screen; until then every
    // episode shows.
    const std::vector<Episode>& displayedEpisodes() const { return episodes_; }

    void setSelectedShow(std::optional<LibraryShowItem> show);
    void setEpisodes(std::vector<Episode> episodes);
    void setTranscriptGuids(std::set<std::string> guids);
    void setSelectedEpisode(std::optional<Episode> episode);

signals:
    void changed();

private:
    std::vector<LibraryShowItem> shows_;
    FetchEpisodes fetchEpisodes_;
    std::optional<LibraryShowItem> selectedShow_;
    std::vector<Episode> episodes_;
    std::set<std::string> transcriptGuids_;
    std::optional<Episode> selectedEpisode_;
};

}  // namespace quillary::ui
