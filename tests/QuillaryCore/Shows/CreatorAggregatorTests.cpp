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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreatorAggregator::strippedTitle(c.name), c.stripped) << c.name;
        EXPECT_EQ(CreatorAggregator::normalise(CreatorAggregator::strippedTitle(c.name)), c.key) << c.name;
    }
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
