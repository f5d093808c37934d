#include "QuillaryUI/Navigation/SampleData.hpp"

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace quillary::ui {
namespace {

TEST(SampleCatalogTest, TwentyNineEpisodesShowByShowNewestFirst) {
    const std::vector<SampleCatalog::Entry> all = SampleCatalog::allEpisodes();
    ASSERT_EQ(all.size(), 29u);
    EXPECT_EQ(&all.front().show, &SampleCatalog::shows().front());
    EXPECT_EQ(all.front().episode.guid.substr(all.front().episode.guid.size() - 3), "001");
    EXPECT_EQ(&all.back().show, &SampleCatalog::shows().back());
    EXPECT_EQ(all.back().episode.guid.substr(all.back().episode.guid.size() - 3), "003");

    std::map<std::string, int> byStatus;
    std::set<std::string> guids;
    for (const SampleCatalog::Entry& entry : all) {
        const SampleCatalog::DemoEpisode& episode = entry.episode;
        ++byStatus[episode.status];
        EXPECT_TRUE(guids.insert(episode.guid).second) << episode.guid;
        EXPECT_EQ(episode.guid.rfind("demo-", 0), 0u) << episode.guid;
        const bool done = episode.status == "done";
        EXPECT_EQ(episode.wordCount.has_value(), done) << episode.guid;
        EXPECT_EQ(episode.detectedLanguage, done ? std::optional<std::string>("en") : std::nullopt) << episode.guid;
        EXPECT_EQ(episode.errorText.has_value(), episode.status == "failed") << episode.guid;
        EXPECT_TRUE(episode.durationSec.has_value());
        EXPECT_EQ(episode.pubDate.size(), 10u);
    }
    EXPECT_EQ(byStatus, (std::map<std::string, int>{{"done", 12}, {"transcribing", 5}, {"pending", 9}, {"failed", 3}}));
}

TEST(SampleCatalogTest, TheFailedEpisodesAreTheOldestOfShowsTwoFiveAndNine) {
    const std::vector<SampleCatalog::DemoShow>& shows = SampleCatalog::shows();
    ASSERT_EQ(shows.size(), 9u);
    std::vector<std::string> failed;
    for (const SampleCatalog::Entry& entry : SampleCatalog::allEpisodes())
        if (entry.episode.status == "failed") failed.push_back(entry.episode.guid);
    EXPECT_EQ(failed, (std::vector<std::string>{shows[1].episodes.back().guid, shows[4].episodes.back().guid,
                                                shows[8].episodes.back().guid}));
    EXPECT_EQ(*shows[4].episodes.back().errorText, "Demo: audio file unavailable (sample data)");
}

TEST(SampleCatalogTest, ShowsHaveUniqueSlugsFromTheirTitles) {
    std::set<std::string> slugs;
    for (const SampleCatalog::DemoShow& show : SampleCatalog::shows()) {
        EXPECT_TRUE(slugs.insert(show.slug).second) << show.slug;
        EXPECT_EQ(show.slug.find(' '), std::string::npos);
        EXPECT_EQ(show.episodes.front().status, "done") << show.title;
    }
    const SampleCatalog::DemoShow& first = SampleCatalog::shows().front();
    EXPECT_EQ(first.category, SampleCatalog::Category::business);
    EXPECT_EQ(first.avatarColors.first, QColor::fromRgbF(0, 0.48f, 1));
    EXPECT_EQ(SampleCatalog::shows().back().category, SampleCatalog::Category::sport);
}

TEST(SampleCatalogTest, CategoriesReadOnlyTheirExactText) {
    EXPECT_EQ(SampleCatalog::categoryFromRawValue("Sport"), SampleCatalog::Category::sport);
    EXPECT_EQ(SampleCatalog::categoryFromRawValue("Psychology"), SampleCatalog::Category::psychology);
    EXPECT_EQ(SampleCatalog::categoryFromRawValue("sport"), std::nullopt);
    EXPECT_EQ(SampleCatalog::categoryFromRawValue(""), std::nullopt);
    EXPECT_EQ(SampleCatalog::rawValue(SampleCatalog::Category::business), "Business");
}

}  // namespace
}  // namespace quillary::ui
