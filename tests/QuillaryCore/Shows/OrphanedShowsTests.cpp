#include "QuillaryCore/Shows/OrphanedShows.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

Show followed(const std::string& slug) {
    Show show;
    show.slug = slug;
    show.title = slug;
    return show;
}

std::vector<std::string> slugs(const std::vector<OrphanedShow>& orphans) {
    std::vector<std::string> out;
    for (const auto& orphan : orphans) out.push_back(orphan.slug);
    return out;
}

TEST(OrphanedShowsTest, KeepsUnfollowedSlugsInCodePointOrder) {
    const auto orphans = OrphanedShows::enumerate({"b-show", "A-show", "a-show", "kept", "local-files", "one-off"},
                                                  {followed("kept"), followed("never-in-db")},
                                                  {{"a-show", {2, 5}}}, {"one-off", "kept"});
    EXPECT_EQ(slugs(orphans), (std::vector<std::string>{"A-show", "a-show", "b-show"}));
    EXPECT_EQ(orphans[1], (OrphanedShow{"a-show", 5, 2}));
    EXPECT_EQ(orphans[0], (OrphanedShow{"A-show", 0, 0}));  // no counts: zeros
}

TEST(OrphanedShowsTest, EveryDatabaseSlugFollowedGivesNone) {
    EXPECT_TRUE(OrphanedShows::enumerate({"x", "y"}, {followed("y"), followed("x")}, {}, {}).empty());
}

// Comparisons are exact: a followed "Kept" does not cover "kept", and a
// slug the database lists twice is listed twice.
TEST(OrphanedShowsTest, SlugsCompareExactlyAndRepeatsStay) {
    const auto orphans =
        OrphanedShows::enumerate({"kept", "twice", "Local-Files", "twice"}, {followed("Kept")}, {{"twice", {1, 3}}}, {});
    EXPECT_EQ(slugs(orphans), (std::vector<std::string>{"Local-Files", "kept", "twice", "twice"}));
    EXPECT_EQ(orphans[3], (OrphanedShow{"twice", 3, 1}));
}

}  // namespace
}  // namespace quillary
