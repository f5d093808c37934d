#include "QuillaryCore/Shows/CreatorAggregator.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

TEST(CreatorAggregator, StrippedAndNormalisedNames) {
    struct Case {
        const char* name;
        const char* stripped;
        const char* key;
    };
    const Case cases[] = {
        {"  Foo Podcast (YouTube)\t", "Foo Podcast", "foo podcast"},
        {"Garden Hour Podcast", "Garden Hour", "garden hour"},
        {"Mypodcast", "My", "my"},
        {"Jane Doe YouTube Channel", "Jane Doe", "jane doe"},
        {"Jane Doe (IG)", "Jane Doe", "jane doe"},
        {"Caf\xC3\xA9 Cr\xC3\xA8me", "Caf\xC3\xA9 Cr\xC3\xA8me", "cafe creme"},
        {"Jane \t  Doe", "Jane \t  Doe", "jane doe"},
        {"Podcast", "", ""},
        {"No Suffix", "No Suffix", "no suffix"},
        {"CAF\xC3\x89 CR\xC3\x88ME", "CAF\xC3\x89 CR\xC3\x88ME", "cafe creme"},
        {"Cafe\xCC\x81 Cre\xCC\x80me", "Cafe\xCC\x81 Cre\xCC\x80me", "cafe creme"},  // already decomposed
        {"STRASSE", "STRASSE", "strasse"},
        {"Stra\xC3\x9F" "e", "Stra\xC3\x9F" "e", "strasse"},  // folded, not only lower-cased
        {"\xC4\xB0stanbul Podcast", "\xC4\xB0stanbul", "istanbul"},  // the dot folding leaves is a mark too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreatorAggregator::strippedTitle(c.name), c.stripped) << c.name;
        EXPECT_EQ(CreatorAggregator::normalise(CreatorAggregator::strippedTitle(c.name)), c.key) << c.name;
        EXPECT_EQ(CreatorAggregator::normalisedKey(c.name), c.key) << c.name;
    }
}

TEST(CreatorAggregator, AShowsKeyComesFromItsCreatorElseAuthorElseTitle) {
    CreatorAggregatorShow show;
    show.title = "Garden Hour Podcast";
    EXPECT_EQ(CreatorAggregator::normalisedKey(show), "garden hour");
    show.author = " \t ";
    show.creator = "   ";
    EXPECT_EQ(CreatorAggregator::normalisedKey(show), "garden hour");  // blanks do not count
    show.author = "  Jane DOE ";
    EXPECT_EQ(CreatorAggregator::normalisedKey(show), "jane doe");
    show.creator = "Ren\xC3\xA9" "e (YouTube)";
    EXPECT_EQ(CreatorAggregator::normalisedKey(show), "renee");
    show.creator = std::nullopt;
    show.author = "";
    show.title = "Podcast";
    EXPECT_EQ(CreatorAggregator::normalisedKey(show), "");
}

Show followed(const std::string& slug, const std::string& title, const std::string& source = "podcast",
              std::optional<std::string> author = std::nullopt, std::optional<std::string> creator = std::nullopt) {
    Show show;
    show.slug = slug;
    show.title = title;
    show.source = source;
    show.author = std::move(author);
    show.creator = std::move(creator);
    return show;
}

std::vector<std::string> slugs(const std::vector<Show>& shows) {
    std::vector<std::string> out;
    for (const Show& show : shows) out.push_back(show.slug);
    return out;
}

TEST(CreatorAggregator, MatchingShowsForAChannelName) {
    const std::vector<Show> shows = {
        followed("official", "Something", "podcast", std::nullopt, "Jane Doe Official"),
        followed("pod", "Jane Doe Podcast"),
        followed("yt", "Jane Doe", "YouTube"),
        followed("janet", "Janet Smith"),
        followed("by-author", "Unrelated title", "instagram", "  jane   DOE "),
        followed("blank-creator", "Jane", "podcast", std::nullopt, "   "),
        followed("empty-key", "Podcast"),
    };
    struct Case {
        const char* channel;
        std::vector<std::string> slugs;
    };
    const Case cases[] = {
        {"Jane Doe", {"official", "pod", "by-author", "blank-creator"}},
        {"  J\xC3\xA0ne Doe (YouTube) ", {"official", "pod", "by-author", "blank-creator"}},
        {"Jane Doe Unofficial", {"pod", "by-author", "blank-creator"}},
        {"Janet", {"janet"}},
        {" \t ", {}},
        {"YouTube", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slugs(CreatorAggregator::matchingShows(c.channel, shows)), c.slugs) << c.channel;
    }
}

}  // namespace
}  // namespace quillary

namespace quillary {
namespace {

CreatorAggregatorShow aggregatorShow(const std::string& slug, const std::string& title, const std::string& source,
                                     std::int64_t count, std::optional<std::string> creator = std::nullopt,
                                     const std::string& author = "") {
    CreatorAggregatorShow show;
    show.slug = slug;
    show.title = title;
    show.source = source;
    show.episodeCount = count;
    show.creator = std::move(creator);
    show.author = author;
    return show;
}

TEST(CreatorAggregatorAggregateTest, GroupsOnePersonAcrossPlatforms) {
    auto instagram = aggregatorShow("ig", "Someone", "instagram", 2, std::nullopt, "jane doe");
    const auto people = CreatorAggregator::aggregate(
        {aggregatorShow("pod", "Garden Hour", "podcast", 3, "Jane Doe"),
         aggregatorShow("yt", "Jane Doe (YouTube)", "YouTube", 12), instagram,
         aggregatorShow("yt2", "Jane Doe", "youtube", 1)},
        50);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].id, "jane doe");
    EXPECT_EQ(people[0].displayName, "Jane Doe");
    EXPECT_EQ(people[0].showsBySource.size(), 3u);
    EXPECT_EQ(people[0].youtubeShow()->slug, "yt");  // the first of its kind
    EXPECT_EQ(people[0].totalEpisodeCount, 18);
}

TEST(CreatorAggregatorAggregateTest, OrdersByCountThenNameAndCutsRecentItems) {
    auto first = aggregatorShow("b", "beta", "podcast", 10);
    first.recentEpisodes = {{"1", "one", "2024-05-01", "done", std::nullopt, "podcast"},
                            {"3", "three", "2024-05-03", "done", std::nullopt, "podcast"}};
    auto second = aggregatorShow("b2", "beta", "youtube", 0);
    second.recentEpisodes = {{"2", "two", "2024-05-02", "done", std::nullopt, "youtube"},
                             {"0", "undated", "", "done", std::nullopt, "youtube"}};
    const std::vector<CreatorAggregatorShow> shows = {first, second, aggregatorShow("a", "Alpha", "podcast", 10),
                                                      aggregatorShow("p", "Podcast", "podcast", 1),
                                                      aggregatorShow("i", "Instagram", "instagram", 0)};
    const auto people = CreatorAggregator::aggregate(shows, 2);
    ASSERT_EQ(people.size(), 3u);
    EXPECT_EQ(people[0].displayName, "Alpha");
    EXPECT_EQ(people[1].displayName, "beta");
    ASSERT_EQ(people[1].recentItems.size(), 2u);
    EXPECT_EQ(people[1].recentItems[0].guid, "3");
    EXPECT_EQ(people[1].recentItems[1].guid, "2");
    EXPECT_EQ(people[2].id, "");  // "Podcast" and "Instagram" both strip to nothing
    EXPECT_EQ(people[2].displayName, "Podcast");
    EXPECT_TRUE(CreatorAggregator::aggregate({}, 50).empty());
    EXPECT_EQ(CreatorAggregator::allCreators(shows, 2), people);
    EXPECT_EQ(CreatorAggregator::topCreator(shows, 2), people.front());
    EXPECT_EQ(CreatorAggregator::topCreator({}, 50), std::nullopt);
    EXPECT_TRUE(CreatorAggregator::allCreators({}, 50).empty());
}

// Titles are measured in user-perceived characters: "Café" written with a
// combining accent is as short as "CAFE", so the first of the two wins.
TEST(CreatorAggregatorAggregateTest, TheShortestTitleCountsCharacters) {
    const std::string decomposed = "Cafe\xCC\x81";
    const auto people = CreatorAggregator::aggregate(
        {aggregatorShow("a", "Cafe Podcast", "podcast", 1), aggregatorShow("b", decomposed, "youtube", 1),
         aggregatorShow("c", "CAFE", "instagram", 1)},
        0);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].id, "cafe");
    EXPECT_EQ(people[0].displayName, decomposed);
}

}  // namespace
}  // namespace quillary
