#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"
#include "QuillaryCore/Shows/OrphanedShows.hpp"
#include "QuillaryCore/State/StateReader.hpp"
#include "QuillaryUI/Screens/Creator/CreatorItem.hpp"
#include "QuillaryUI/Screens/Creator/CreatorProfile.hpp"
#include "QuillaryUI/Screens/Failed/FailedViewModel.hpp"
#include "QuillaryUI/Screens/Library/LibraryViewModel.hpp"
#include "QuillaryUI/Screens/Shows/ShowsViewModel.hpp"

namespace quillary::ui {

// A transcribed episode, for lists that name transcripts (the command palette).
struct TranscribedEpisodeRef {
    std::string guid;
    std::string title;
    std::string showSlug;
    const std::string& id() const { return guid; }
    bool operator==(const TranscribedEpisodeRef&) const = default;
};

// One member show of a person: its slug and its source text as the
// followed-shows file has it.
struct CreatorShowRef {
    std::string slug;
    std::string source;
    bool operator==(const CreatorShowRef&) const = default;
};

// Everything one load read from the followed shows and the library
// database, built off the interface thread and published there whole.
struct LoadedData {
    std::optional<StateReader> reader;
    std::vector<LibraryShowItem> libraryShows;
    std::vector<Episode> initialEpisodes;
    std::vector<ShowsViewModel::ShowItem> showsItems;
    std::vector<FailedViewModel::FailedItem> failedItems;
    CreatorProfile creatorProfile = CreatorProfile::placeholder();
    std::vector<CreatorItem> creatorItems;
    std::vector<CreatorProfile> allCreatorProfiles;
    std::map<std::string, std::vector<CreatorItem>> creatorItemsByID;
    std::map<std::string, std::vector<CreatorShowRef>> creatorShowsByID;
    std::map<std::string, std::string> creatorNameBySlug;
    std::vector<WatchlistHitRow> watchlistHits;
    std::map<std::string, std::string> episodeTitleByGuid;
    std::map<std::string, std::string> slugToTitle;
    std::map<std::string, std::string> slugToArtwork;
    std::vector<TranscribedEpisodeRef> transcribedEpisodes;
    std::vector<OrphanedShow> orphanedShowSlugs;
};

}  // namespace quillary::ui
