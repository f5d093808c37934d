#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

#include <gtest/gtest.h>

using quillary::YouTubeLinkRules;

TEST(YouTubeLinkRules, VideoPageURLIsOneOfFourHostsWithoutCase) {
    for (const char* url : {"https://youtu.be/x", "https://WWW.YouTube.com/watch?v=1", "http://m.youtube.com/x",
                            "https://user@youtube.com:443/x", "https://M.YouTube.com/watch?v=abc"}) {
        EXPECT_TRUE(YouTubeLinkRules::isVideoPageURL(url)) << url;
    }
    for (const char* url : {"", "youtube.com/watch", "https://music.youtube.com/x", "https://example.com/youtu.be",
                            "not a url", "https://music.youtube.com/watch?v=abc"}) {
        EXPECT_FALSE(YouTubeLinkRules::isVideoPageURL(url)) << url;
    }
}

TEST(YouTubeLinkRules, EachRuleAnswersItsOwnQuestion) {
    struct Case {
        const char* text;
        bool videoPage;
        bool mentions;
    };
    const Case cases[] = {
        {"https://youtu.be/abc", true, true},
        {"https://music.youtube.com/watch?v=abc", false, true},
        {"https://mirror.example/youtube.com/abc.mp3", false, true},
        {"https://cdn.example/episode.mp3", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YouTubeLinkRules::isVideoPageURL(c.text), c.videoPage) << c.text;
        EXPECT_EQ(YouTubeLinkRules::mentionsYouTube(c.text), c.mentions) << c.text;
    }
    for (const char* host : {"youtube.com", "WWW.YOUTUBE.COM", "m.youtube.com"}) {
        EXPECT_TRUE(YouTubeLinkRules::isChannelHost(host)) << host;
    }
    for (const char* host : {"youtu.be", "music.youtube.com", "example.com"}) {
        EXPECT_FALSE(YouTubeLinkRules::isChannelHost(host)) << host;
    }
}

TEST(YouTubeLinkRules, DomainAndServingHostsReachBeyondTheVideoHosts) {
    struct Case {
        const char* host;
        bool onDomain;
        bool served;
    };
    const Case cases[] = {
        {"youtube.com", true, true},
        {"Music.YouTube.com", true, false},
        {"music.youtube.com", true, true},
        {"rr3---sn-4g5e6nsz.googlevideo.com", false, true},
        {"i.ytimg.com", false, true},
        {"example.com", false, false},
        {"youtu.be", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YouTubeLinkRules::isOnYouTubeDomain(c.host), c.onDomain) << c.host;
        EXPECT_EQ(YouTubeLinkRules::isServedByYouTube(c.host), c.served) << c.host;
    }
}
