#include "QuillaryUI/Navigation/ShellStartup.hpp"

#include <gtest/gtest.h>

#include "QuillaryUI/Screens/Creator/CreatorProfile.hpp"

namespace quillary::ui {
namespace {

ShowsViewModel::ShowItem item(std::string slug, std::string title, std::optional<std::string> artwork) {
    ShowsViewModel::ShowItem show;
    show.id = slug;
    show.show.slug = std::move(slug);
    show.show.title = std::move(title);
    show.artworkUrl = std::move(artwork);
    return show;
}

TEST(ShellStartupTest, ShowsWithoutArtworkStillNameTheirQueueRows) {
    const std::vector<ShowsViewModel::ShowItem> shows{
        item("a", "Alpha", "https://img.example/a.jpg"), item("b", "Beta", ""), item("c", "Gamma", std::nullopt),
        item("a", "Alpha again", "https://img.example/other.jpg"), item("d", "Delta", "not a link")};
    EXPECT_EQ(ShellStartup::artworkBySlug(shows), (std::map<std::string, std::string>{
                                                      {"a", "https://img.example/a.jpg"}, {"d", "not a link"}}));
    const auto names = ShellStartup::displayNameBySlug(shows);
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(names.at("a"), shows[0].show.displayName());
    EXPECT_EQ(names.at("b"), shows[1].show.displayName());
    CreatorProfile creator = CreatorProfile::placeholder();
    creator.artworkUrl = "https://img.example/person.png";
    EXPECT_EQ(ShellStartup::artworkToPreload(shows, {creator}),
              (std::vector<std::string>{"https://img.example/a.jpg", "https://img.example/other.jpg",
                                        "https://img.example/person.png"}));
}

}  // namespace
}  // namespace quillary::ui
