#include "QuillaryCore/Sources/RSSManifest.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Sources/FeedDate.hpp"
#include "tests/TestSupport/Fixtures.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

namespace {

std::string feed(const std::string& name) { return testsupport::readFile(testsupport::fixturePath("feeds/" + name)); }

std::vector<std::string> guids(const std::vector<ManifestEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.guid);
    return out;
}

RSSManifestError::Kind buildFailure(const std::string& bytes) {
    try {
        RSSManifest::build(bytes);
    } catch (const RSSManifestError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "build did not throw";
    return RSSManifestError::Kind::parseError;
}

}  // namespace

TEST(RSSManifest, PodcastFeedGivesAudioItemsOldestFirstWithUndatedFirst) {
    auto entries = RSSManifest::build(feed("podcast-rss2.xml"));
    EXPECT_EQ(guids(entries), (std::vector<std::string>{"https://example.com/undated.mp3", "ep-3", "ep-2", "ep-1",
                                                        "ep-1b"}));
    const ManifestEntry& third = entries[1];
    EXPECT_EQ(third.title, "Third");
    EXPECT_EQ(third.pubDate, "2024-03-05T12:30:00");
    EXPECT_EQ(third.duration, "1:02:03");
    EXPECT_EQ(third.episodeNumber, "0007");
    EXPECT_EQ(third.mp3URL, "https://example.com/3.m4a");
    EXPECT_EQ(third.url, "https://example.com/3");
    EXPECT_EQ(third.description, "Third episode");

    EXPECT_EQ(entries[0].pubDate, "");
    EXPECT_EQ(entries[0].duration, "00:00:00");
    EXPECT_EQ(entries[0].episodeNumber, "0000");
    EXPECT_EQ(entries[2].pubDate, "2024-03-05T13:30:00");
    EXPECT_EQ(entries[3].pubDate, "2024-03-05T14:30:00");
    EXPECT_EQ(entries[3].duration, "2710");
    EXPECT_EQ(entries[3].episodeNumber, "12345");
    EXPECT_EQ(entries[4].pubDate, "2024-03-05T14:30:00");
}

TEST(RSSManifest, AtomEntriesTakeTheirAudioLinkAndAlternatePage) {
    auto entries = RSSManifest::build(feed("podcast-atom.xml"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].guid, "https://example.com/a2.ogg");
    EXPECT_EQ(entries[0].url, "https://example.com/a2-page");
    EXPECT_EQ(entries[0].pubDate, "2023-12-31T23:00:00");
    EXPECT_EQ(entries[1].guid, "urn:uuid:1");
    EXPECT_EQ(entries[1].mp3URL, "https://example.com/a1.mp3");
    EXPECT_EQ(entries[1].url, "https://example.com/a1");
    EXPECT_EQ(entries[1].description, "First atom summary");
    EXPECT_EQ(entries[1].episodeNumber, "0000");
}

TEST(RSSManifest, YouTubeChannelFeedGivesWatchPages) {
    auto entries = RSSManifest::build(feed("youtube-channel.xml"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].guid, "BBBBBBBBBBB");
    EXPECT_EQ(entries[0].mp3URL, "https://www.youtube.com/watch?v=BBBBBBBBBBB");
    EXPECT_EQ(entries[0].description, "");
    EXPECT_EQ(entries[1].guid, "AAAAAAAAAAA");
    EXPECT_EQ(entries[1].mp3URL, "https://www.youtube.com/watch?v=AAAAAAAAAAA");
    EXPECT_EQ(entries[1].description, "Described in media group");
    EXPECT_EQ(entries[1].duration, "00:00:00");
    EXPECT_EQ(entries[1].episodeNumber, "0000");
    EXPECT_EQ(entries[1].url, "https://www.youtube.com/watch?v=AAAAAAAAAAA");
    EXPECT_EQ(entries[1].pubDate, "2024-05-02T10:00:00");
}

TEST(RSSManifest, CDATAAndEntitiesAreDecodedButARawDurationInCDATAIsNotRead) {
    auto entries = RSSManifest::build(feed("cdata-entities.xml"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "Fish & Chips <live> \u00e9");
    EXPECT_EQ(entries[0].description, "<p>Rich &amp; raw</p>");
    EXPECT_EQ(entries[0].mp3URL, "https://example.com/a.mp3?x=1&y=2");
    EXPECT_EQ(entries[0].duration, "00:00:00");
}

TEST(RSSManifest, RefusesJSONFeedsAndDocumentsThatAreNoFeed) {
    EXPECT_EQ(buildFailure(feed("jsonfeed.json")), RSSManifestError::Kind::unsupportedFeedType);
    EXPECT_EQ(buildFailure("<html><body>Not a feed</body></html>"), RSSManifestError::Kind::parseError);
    EXPECT_EQ(buildFailure("{\"results\": []}"), RSSManifestError::Kind::parseError);
    EXPECT_EQ(buildFailure("plain text"), RSSManifestError::Kind::parseError);
    EXPECT_EQ(buildFailure(""), RSSManifestError::Kind::parseError);
}

TEST(RSSManifest, ABrokenFeedIsAParseErrorWhileItsChannelFieldsSurvive) {
    std::string bytes = feed("broken.xml");
    EXPECT_EQ(buildFailure(bytes), RSSManifestError::Kind::parseError);
    auto meta = RSSManifest::parseFeedChannelMeta(bytes);
    EXPECT_EQ(meta.title, "Broken Show");
    EXPECT_EQ(meta.language, "de");
    EXPECT_EQ(meta.artworkURL, "https://example.com/broken.jpg");
    EXPECT_EQ(RSSManifest::parseFeedTitle(bytes), "Broken Show");
}

TEST(RSSManifest, DeclaredEntitiesAreNeverExpanded) {
    for (std::string name : {"external-entity.xml", "billion-laughs.xml"}) {
        std::string bytes = feed(name);
        auto meta = RSSManifest::parseFeedChannelMeta(bytes);
        EXPECT_LT(meta.title.size() + meta.description.size(), 64u) << name;
        EXPECT_EQ(meta.description.find("lollol"), std::string::npos) << name;
        EXPECT_NO_FATAL_FAILURE(buildFailure(bytes)) << name;
    }
    auto meta = RSSManifest::parseFeedChannelMeta(feed("external-entity.xml"));
    EXPECT_TRUE(meta.title == "Before" || meta.title == "Before  after") << meta.title;
}

TEST(RSSManifest, EntryJSONUsesTheStoredKeysAndRequiresAllOfThem) {
    ManifestEntry entry{"g", "t", "2024-01-01T00:00:00", "1:00", "0001", "https://a/b.mp3", "d", "https://a"};
    auto json = entry.toJSON();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"guid", "title", "pubDate", "duration", "episode_number", "mp3_url",
                                              "description", "url"}));
    EXPECT_EQ(ManifestEntry::fromJSON(nlohmann::json::parse(json.dump())), entry);
    json.erase("url");
    EXPECT_THROW(ManifestEntry::fromJSON(nlohmann::json::parse(json.dump())), nlohmann::json::exception);
}

TEST(FeedDate, ReadsEveryAcceptedFormInUTC) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Tue, 05 Mar 2024 14:30:00 GMT", "2024-03-05T14:30:00"},
        {"  Tue, 5 Mar 2024 14:30:00 EST \n", "2024-03-05T19:30:00"},
        {"Tue, 05 Mar 2024 14:30 GMT", "2024-03-05T14:30:00"},
        {"Tue, 05 Mar 2024 14:30:00 +0000", "2024-03-05T14:30:00"},
        {"05 Mar 2024 14:30:00 +0100", "2024-03-05T13:30:00"},
        {"2024-03-05 14:30:00 -0200", "2024-03-05T16:30:00"},
        {"2024-03-05T14:30:00+02:00", "2024-03-05T12:30:00"},
        {"2024-03-05T14:30:00Z", "2024-03-05T14:30:00"},
        {"2024-03-05T14:30:00.25Z", "2024-03-05T14:30:00"},
        {"2024-03-05T14:30", "2024-03-05T14:30:00"},
    };
    for (const auto& c : cases) {
        auto date = FeedDate::parse(c.text);
        ASSERT_TRUE(date) << c.text;
        EXPECT_EQ(FeedDate::utcText(*date), c.expected) << c.text;
    }
    for (const char* unreadable : {"", "yesterday", "2024-13-45T99:00:00Z", "Tue, 05 Mar 2024"}) {
        EXPECT_FALSE(FeedDate::parse(unreadable)) << unreadable;
    }
}
