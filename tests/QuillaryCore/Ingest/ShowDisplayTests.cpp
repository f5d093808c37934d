#include "QuillaryCore/Ingest/ShowDisplay.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace quillary;

namespace {

constexpr const char* kChannelLink = "https://www.youtube.com/channel/UCabcdefghijklmnopqrstuv";

Show showOf(std::string source, std::string rss, std::optional<std::string> author = std::nullopt) {
    Show show;
    show.slug = "the-slug";
    show.source = std::move(source);
    show.rss = std::move(rss);
    show.author = std::move(author);
    return show;
}

}  // namespace

TEST(ShowDisplay, TheHandleComesFromTheLinkOfAYouTubeOrInstagramShow) {
    struct Case {
        std::string source;
        std::string rss;
        std::optional<std::string> author;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"youtube", "https://www.youtube.com/@SomeHost", std::nullopt, "@SomeHost"},
        {"youtube", "https://www.youtube.com/@SomeHost/videos", "@Other", "@SomeHost"},
        // Any other YouTube link falls back to an author written as a handle.
        {"youtube", kChannelLink, "@Named", "@Named"},
        {"youtube", kChannelLink, "@", std::nullopt},
        {"youtube", kChannelLink, "Named", std::nullopt},
        {"youtube", kChannelLink, std::nullopt, std::nullopt},
        {"youtube", "https://www.youtube.com/playlist?list=PL123", "@Named", "@Named"},
        {"youtube", "https://www.youtube.com/playlist?list=PL123", std::nullopt, std::nullopt},
        {"youtube", "https://youtu.be/abcdefghijk", "@Named", "@Named"},
        {"youtube", "https://www.youtube.com/c/Legacy", std::nullopt, std::nullopt},
        // A bare "@name" reads as a channel address, not as a handle link.
        {"youtube", "@bare", std::nullopt, std::nullopt},
        {"youtube", "not a link", "@Named", "@Named"},
        {"youtube", "", "@Named", std::nullopt},
        // Instagram names the account in lower case and has no fallback.
        {"instagram", "https://www.instagram.com/Some.User/", std::nullopt, "@some.user"},
        {"instagram", "https://instagram.com/stories/Other/123", std::nullopt, "@other"},
        {"instagram", "@SomeOne", std::nullopt, "@someone"},
        {"instagram", "https://www.instagram.com/reel/ABC/", "@fallback", std::nullopt},
        {"instagram", "https://www.instagram.com/p/Code/", std::nullopt, std::nullopt},
        {"instagram", "https://www.instagram.com/", "@fallback", std::nullopt},
        {"instagram", "", std::nullopt, std::nullopt},
        // Other sources have none, whatever their link; the source is compared exactly.
        {"podcast", "https://example.com/feed.xml", "@Host", std::nullopt},
        {"podcast", "https://www.youtube.com/@SomeHost", std::nullopt, std::nullopt},
        {"ytdlp", "https://www.youtube.com/@SomeHost", std::nullopt, std::nullopt},
        {"local", "", "@Host", std::nullopt},
        {"YouTube", "https://www.youtube.com/@SomeHost", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayHandle(showOf(c.source, c.rss, c.author)), c.expected) << c.source << " " << c.rss;
    }
}

TEST(ShowDisplay, TheNameIsTheFirstThatIsNotBlank) {
    const std::string handleLink = "https://www.youtube.com/@SomeHost";
    const std::string reelLink = "https://www.instagram.com/reel/ABC/";
    struct Case {
        std::optional<std::string> customTitle;
        std::string title;
        std::string source;
        std::string rss;
        std::optional<std::string> author;
        std::string expected;
    };
    const Case cases[] = {
        {"  Mine  ", "Title", "youtube", handleLink, "Author", "  Mine  "},
        {" \t", "Title", "youtube", handleLink, "Author", "Title"},
        {std::nullopt, "\n", "youtube", handleLink, "Author", "\n"},  // a line break is not blank
        {std::nullopt, " ", "youtube", handleLink, "Author", "@SomeHost"},
        {std::nullopt, " ", "instagram", reelLink, "@fallback", "@fallback"},
        {std::nullopt, " ", "instagram", reelLink, std::nullopt, "the-slug"},
        {std::nullopt, "", "instagram", reelLink, "  ", "the-slug"},
        {std::nullopt, "", "podcast", "https://example.com/feed.xml", "Host", "Host"},
    };
    for (const Case& c : cases) {
        Show show = showOf(c.source, c.rss, c.author);
        show.customTitle = c.customTitle;
        show.title = c.title;
        EXPECT_EQ(displayName(show), c.expected) << c.expected;
    }
}

TEST(ShowDisplay, TheAuthorPrefersTheCreatorThenTheHandle) {
    Show show = showOf("youtube", "https://www.youtube.com/@Handle", "Author");
    EXPECT_EQ(displayAuthor(show), "@Handle");
    show.creator = "Person";
    EXPECT_EQ(displayAuthor(show), "Person");
    show.creator = " ";
    EXPECT_EQ(displayAuthor(show), "@Handle");
    show.source = "podcast";
    EXPECT_EQ(displayAuthor(show), "Author");
    show.author = "\t";
    EXPECT_FALSE(displayAuthor(show));
    show.author.reset();
    EXPECT_FALSE(displayAuthor(show));
    EXPECT_EQ(displayAuthor(showOf("instagram", "https://www.instagram.com/Some.User/")), "@some.user");
}
