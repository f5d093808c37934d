#include "QuillaryCore/Shows/ShowsMerge.hpp"

#include <gtest/gtest.h>

using namespace quillary;

namespace {

Show followed(const std::string& slug, const std::string& title, bool oneOff = false) {
    Show show;
    show.slug = slug;
    show.title = title;
    show.rss = "https://feeds.test/" + slug;
    show.oneOff = oneOff;
    return show;
}

TEST(ShowsMerge, FollowedShowsThenOrphansBySlug) {
    const std::vector<Show> shows = {followed("z-show", "Z"), followed("solo", "Solo", true), followed("z-show", "Again")};
    const std::map<std::string, ShowsMerge::Counts> counts = {
        {"z-show", {3, 1}}, {"b-show", {2, 0}}, {"a-show", {0, 4}}};
    const auto items = ShowsMerge::merge(shows, counts);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (ShowsMerge::MergedItem{shows[0], 3, 1, false}));
    EXPECT_EQ(items[1], (ShowsMerge::MergedItem{shows[1], 0, 0, true}));
    EXPECT_EQ(items[2], (ShowsMerge::MergedItem{ShowsMerge::placeholderShow("a-show"), 0, 4, true}));
    EXPECT_EQ(items[3].show.slug, "b-show");
    EXPECT_TRUE(items[3].isOneOff);
}

TEST(ShowsMerge, PlaceholderIsADefaultShowNamedBySlug) {
    const Show placeholder = ShowsMerge::placeholderShow("lost");
    EXPECT_EQ(placeholder.title, "lost");
    EXPECT_EQ(placeholder.rss, "");
    EXPECT_EQ(placeholder.source, "podcast");
    EXPECT_EQ(placeholder.backfillN, 10);
    EXPECT_EQ(placeholder.mediaRetentionOverrideDays, -1);
    EXPECT_EQ(placeholder.addedAt, "2000-01-01");
    EXPECT_FALSE(placeholder.oneOff);
}

}  // namespace
