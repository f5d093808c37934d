#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillary {

// One recent item of a show as the creator grouping sees it.
struct CreatorAggregatorEpisode {
    std::string guid;
    std::string title;
    std::string pubDate;
    std::string status;
    std::optional<std::int64_t> durationSec;
    std::string source;
    bool operator==(const CreatorAggregatorEpisode&) const = default;
};

// One followed show as the creator grouping sees it.
struct CreatorAggregatorShow {
    std::string slug;
    std::string title;
    std::string source;
    std::string author;
    std::int64_t episodeCount = 0;
    std::vector<CreatorAggregatorEpisode> recentEpisodes;
    std::optional<std::string> creator;
    std::string artworkUrl;
    std::string rss;

    // The handle a Show with these fields shows: YouTube and Instagram only.
    std::optional<std::string> displayHandle() const;
    bool operator==(const CreatorAggregatorShow&) const = default;
};

// One person across platforms: at most one show per lower-cased source.
struct AggregatedCreator {
    std::string id;
    std::string displayName;
    std::map<std::string, CreatorAggregatorShow> showsBySource;
    std::int64_t totalEpisodeCount = 0;
    std::vector<CreatorAggregatorEpisode> recentItems;

    const CreatorAggregatorShow* podcastShow() const { return show("podcast"); }
    const CreatorAggregatorShow* youtubeShow() const { return show("youtube"); }
    const CreatorAggregatorShow* instagramShow() const { return show("instagram"); }
    bool operator==(const AggregatedCreator&) const = default;

private:
    const CreatorAggregatorShow* show(const std::string& source) const;
};

}  // namespace quillary
