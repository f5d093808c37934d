#include "QuillaryCore/YouTube/YouTubeURL.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Sources/SpotifyURL.hpp"

using namespace quillary;

namespace {

constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";  // "UC" and 22 more

std::optional<YouTubeURL> youtube(const std::string& text) {
    try {
        return YouTubeURL::parse(text);
    } catch (const YouTubeURLError&) {
        return std::nullopt;
    }
}

std::optional<InstagramURL> instagram(const std::string& text) {
    try {
        return InstagramURL::parse(text);
    } catch (const InstagramURLError&) {
        return std::nullopt;
    }
}

}  // namespace

TEST(YouTubeURL, KindTable) {
    using K = YouTubeURL::Kind;
    const std::string channel = kChannel;
    struct Case {
        std::string text;
        std::optional<YouTubeURL> expected;
    };
    const Case cases[] = {
        {"https://youtu.be/abcdefghijk?t=42", YouTubeURL{K::video, "abcdefghijk"}},
        {"https://youtu.be/", std::nullopt},
        {"  https://www.youtube.com/watch?v=abc_def-123&list=PL9  ", YouTubeURL{K::video, "abc_def-123"}},
        {"https://youtube.com/watch?v=abcdefghij", std::nullopt},
        {"https://youtube.com/watch?v=abcdefghijkl", std::nullopt},
        {"https://youtube.com/watch?v=abcdefghi.j", std::nullopt},
        {"https://youtube.com/watch?t=1", std::nullopt},
        {"https://www.youtube.com/playlist?list=PL.any thing", std::nullopt},
        {"https://www.youtube.com/playlist?list=PL.anything", YouTubeURL{K::playlist, "PL.anything"}},
        {"https://www.youtube.com/playlist?list=", std::nullopt},
        {"https://www.youtube.com/channel/" + channel + "/videos", YouTubeURL{K::channelID, channel}},
        {"https://www.youtube.com/channel/uc" + channel.substr(2), std::nullopt},
        {"https://www.youtube.com/@SomeHost/shorts", YouTubeURL{K::handle, "SomeHost"}},
        {"https://www.youtube.com/@", std::nullopt},
        {"HTTPS://WWW.YouTube.com/c/Legacy", YouTubeURL{K::channelURL, "HTTPS://WWW.YouTube.com/c/Legacy"}},
        {"https://youtube.com/user/Old", YouTubeURL{K::channelURL, "https://youtube.com/user/Old"}},
        {"https://M.YOUTUBE.COM/@m", YouTubeURL{K::handle, "m"}},
        {"https://music.youtube.com/watch?v=abcdefghijk", YouTubeURL{K::video, "abcdefghijk"}},
        {"https://www.youtube.com/shorts/abcdefghijk", std::nullopt},
        {"https://www.youtube.com/live/abcdefghijk", std::nullopt},
        {"https://www.youtube.com/embed/abcdefghijk", std::nullopt},
        {"https://www.youtube.com/", std::nullopt},
        {"https://gaming.youtube.com/@x", std::nullopt},
        {"https://example.com/watch?v=abcdefghijk", std::nullopt},
        {"@handle", YouTubeURL{K::channelURL, "https://www.youtube.com/@handle"}},
        {"handle", YouTubeURL{K::channelURL, "https://www.youtube.com/@handle"}},
        {"two words", std::nullopt},
        {"a/b", std::nullopt},
        {"@", std::nullopt},
        {"", std::nullopt},
        {"youtube.com/@handle", std::nullopt},
        {"https://www.youtube.com/@x\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(youtube(c.text), c.expected) << c.text;
}

TEST(YouTubeURL, ErrorsCarryTheTrimmedInputAndKindsTheirRawValues) {
    try {
        YouTubeURL::parse("  nope nope ");
        FAIL();
    } catch (const YouTubeURLError& error) {
        EXPECT_EQ(error.input(), "nope nope");
    }
    for (auto kind : {YouTubeURL::Kind::video, YouTubeURL::Kind::channelID, YouTubeURL::Kind::handle,
                      YouTubeURL::Kind::channelURL, YouTubeURL::Kind::playlist}) {
        EXPECT_EQ(youTubeURLKind(rawValue(kind)), kind);
    }
    EXPECT_EQ(rawValue(YouTubeURL::Kind::channelID), "channel_id");
    EXPECT_FALSE(youTubeURLKind("Video"));
}

TEST(YouTubeURL, FeedURLsAndPlaylistIDs) {
    std::string feed = YouTubeURL::rssURL(kChannel);
    EXPECT_EQ(feed, std::string("https://www.youtube.com/feeds/videos.xml?channel_id=") + kChannel);
    EXPECT_EQ(YouTubeURL::rssURLForPlaylist("PL1"), "https://www.youtube.com/feeds/videos.xml?playlist_id=PL1");
    EXPECT_EQ(YouTubeURL::channelID(feed), kChannel);
    EXPECT_EQ(YouTubeURL::channelID("https://www.youtube.com/feeds/videos.xml"), "");
    EXPECT_EQ(YouTubeURL::channelID("https://other.example/x?channel_id=anything"), "anything");

    using YouTubePlaylistURL::playlistID;
    EXPECT_EQ(playlistID("https://www.youtube.com/watch?v=abcdefghijk&list=PLx_y-1"), "PLx_y-1");
    EXPECT_EQ(playlistID("https://music.youtube.com/playlist?list=%20PL2%20"), "PL2");
    EXPECT_EQ(playlistID("https://youtu.be/abcdefghijk?list=PL3"), "PL3");
    EXPECT_EQ(playlistID("https://example.com/playlist?list=PL4"), std::nullopt);
    EXPECT_EQ(playlistID("https://www.youtube.com/playlist?list=PL.5"), std::nullopt);
    EXPECT_EQ(playlistID("https://www.youtube.com/playlist"), std::nullopt);
}

TEST(InstagramURL, KindTable) {
    using K = InstagramURL::Kind;
    struct Case {
        std::string text;
        std::optional<InstagramURL> expected;
    };
    const Case cases[] = {
        {"  @SomeOne  ", InstagramURL{K::profile, "someone"}},
        {"@", std::nullopt},
        {"@a/b", std::nullopt},
        {"@a b", std::nullopt},
        // The "@" form is held to the handle pattern too.
        {"@h\u00e9llo!", std::nullopt},
        {"SomeOne", InstagramURL{K::profile, "someone"}},
        {"some one", std::nullopt},
        {"a:b", std::nullopt},
        {".", std::nullopt},
        {std::string(31, 'a'), std::nullopt},
        {"instagram.com/SomeOne", InstagramURL{K::profile, "someone"}},
        {"https://www.instagram.com/someone/", InstagramURL{K::profile, "someone"}},
        {"https://www.instagram.com/someone/reels/", InstagramURL{K::profile, "someone"}},
        {"https://www.instagram.com/reel/AbC-123_x/", InstagramURL{K::reel, "AbC-123_x"}},
        {"https://www.instagram.com/p/AbC/", InstagramURL{K::post, "AbC"}},
        {"https://www.instagram.com/p/Ab%2FC/", std::nullopt},
        {"https://www.instagram.com/stories/SomeOne/3141592653/", InstagramURL{K::story, "someone"}},
        {"https://www.instagram.com/explore/", std::nullopt},
        {"https://www.instagram.com/reels/AbC/", std::nullopt},
        {"https://www.instagram.com/", std::nullopt},
        {"https://m.instagram.com/someone/", std::nullopt},
        {"HTTPS://WWW.INSTAGRAM.COM/SOMEONE/", InstagramURL{K::profile, "someone"}},
        {"https://www.instagram.com/some'one/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(instagram(c.text), c.expected) << c.text;
}

TEST(SpotifyURL, KindTable) {
    using K = SpotifyURL::Kind;
    struct Case {
        std::string text;
        std::optional<SpotifyURL> expected;
    };
    const Case cases[] = {
        {" \n https://open.spotify.com/episode/AbC123?si=x \n", SpotifyURL{K::episode, "AbC123"}},
        {"https://open.spotify.com/SHOW/Xy9", SpotifyURL{K::show, "Xy9"}},
        {"http://OPEN.spotify.com/show/Xy9/", SpotifyURL{K::show, "Xy9"}},
        {"spotify:episode:AbC123", SpotifyURL{K::episode, "AbC123"}},
        {"spotify:Episode:AbC123", std::nullopt},
        {"spotify:show:AbC:extra", std::nullopt},
        {"spotify:show:", std::nullopt},
        {"https://open.spotify.com/show/Ab-C", std::nullopt},
        {"https://open.spotify.com/show/Ab_C", std::nullopt},
        {"https://open.spotify.com/intl-de/show/AbC", std::nullopt},
        {"https://open.spotify.com/embed/show/AbC", std::nullopt},
        {"https://open.spotify.com/playlist/AbC", std::nullopt},
        {"https://spotify.com/show/AbC", std::nullopt},
        {"ftp://open.spotify.com/show/AbC", std::nullopt},
        {"open.spotify.com/show/AbC", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SpotifyURL::parse(c.text), c.expected) << c.text;
}

TEST(SourceLinks, YouTubeAndInstagramLinksAreRecognised) {
    using YK = YouTubeURL::Kind;
    EXPECT_EQ(YouTubeURL::parse("https://youtube.com/@abc"), (YouTubeURL{YK::handle, "abc"}));
    EXPECT_EQ(YouTubeURL::parse("https://youtu.be/abcdefghijk"), (YouTubeURL{YK::video, "abcdefghijk"}));
    EXPECT_THROW(YouTubeURL::parse("https://example.com/@abc"), YouTubeURLError);

    using IK = InstagramURL::Kind;
    EXPECT_EQ(InstagramURL::parse("instagram.com/Some.User"), (InstagramURL{IK::profile, "some.user"}));
    EXPECT_EQ(InstagramURL::parse("https://www.instagram.com/p/Code/"), (InstagramURL{IK::post, "Code"}));
    EXPECT_THROW(InstagramURL::parse("https://www.instagram.com/"), InstagramURLError);
}
