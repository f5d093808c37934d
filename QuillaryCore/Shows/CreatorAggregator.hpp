#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryCore/Shows/AggregatedCreator.hpp"

namespace quillary {

// Tells which followed shows belong to one person, by a name key built from
// the show's creator, else its author, else its title with a platform
// suffix removed. Pure functions; safe on any thread.
class CreatorAggregator {
public:
    CreatorAggregator() = delete;

    // Trimmed of blanks, less the first of the platform endings it has
    // ("(youtube channel)", "youtube", "podcast", "(yt)" …), compared
    // ignoring case and with no word boundary: "Mypodcast" becomes "My".
    static std::string strippedTitle(std::string_view name);
    // Case folded and marks dropped after canonical decomposition, so
    // "Café" and "CAFE" are one; one space between words, no outer blanks.
    static std::string normalise(std::string_view text);
    // The key of a name: normalise of strippedTitle.
    static std::string normalisedKey(std::string_view name);
    // The key of a show: of its creator, else its author, else its title,
    // each only when not blank. May be empty.
    static std::string normalisedKey(const CreatorAggregatorShow& show);

    // The shows that are not YouTube shows whose key equals the channel
    // name's key, or whose word list and the channel's start alike (the
    // shorter list being the other's first words), in input order. A blank
    // channel name matches nothing.
    static std::vector<Show> matchingShows(std::string_view channelName, const std::vector<Show>& shows);
    // One creator per key (creator, else author, else title, each only when
    // not blank), most episodes first, equal counts by display name in
    // code-point order; the first show of each source stands for it.
    static std::vector<AggregatedCreator> aggregate(const std::vector<CreatorAggregatorShow>& shows,
                                                    std::size_t recentItemsLimit);
    // The same as aggregate.
    static std::vector<AggregatedCreator> allCreators(const std::vector<CreatorAggregatorShow>& shows,
                                                      std::size_t recentItemsLimit);
    // The first of aggregate; none without shows.
    static std::optional<AggregatedCreator> topCreator(const std::vector<CreatorAggregatorShow>& shows,
                                                       std::size_t recentItemsLimit);
};

}  // namespace quillary
