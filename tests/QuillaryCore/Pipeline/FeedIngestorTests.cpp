#include "QuillaryCore/Pipeline/FeedIngestor.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/SQLite/DatabaseError.hpp"
#include "QuillaryCore/Ingest/FeedBackoff.hpp"
#include "QuillaryCore/Security/URLSafetyError.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/QuillaryCore/Diagnostics/LogFile.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/QuillaryCore/Pipeline/PollError.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

using namespace quillary;
using namespace std::chrono;

namespace {

const char* const kFeed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd">
<channel>
  <title>Loopback Radio</title>
  <language>en-us</language>
  <itunes:author>Jane Host</itunes:author>
  <itunes:image href="https://example.com/art.png"/>
  <item>
    <title>Second</title>
    <guid>ep-2</guid>
    <pubDate>Tue, 05 Mar 2024 12:30:00 GMT</pubDate>
    <itunes:duration>1:30</itunes:duration>
    <enclosure url="https://example.com/2.mp3" type="audio/mpeg"/>
  </item>
  <item>
    <title>First</title>
    <guid>ep-1</guid>
    <pubDate>Mon, 04 Mar 2024 12:30:00 GMT</pubDate>
    <itunes:duration>0</itunes:duration>
    <enclosure url="https://example.com/1.mp3" type="audio/mpeg"/>
  </item>
</channel>
</rss>
)";

std::string contextValue(const LogLine& line, const std::string& key) {
    for (const auto& [name, value] : line.context) {
        if (name == key) return value;
    }
    return "(absent)";
}

std::string doneLineValue(const std::string& message, const std::string& key) {
    auto line = statetest::lastLogLine(message);
    return line ? contextValue(*line, key) : "(no line)";
}

using testsupport::pollError;

std::vector<std::string> guidsOf(const PollResult& result) {
    std::vector<std::string> guids;
    for (const auto& episode : result.episodes) guids.push_back(episode.guid);
    return guids;
}

class FeedIngestorTest : public statetest::StateStoreTest {
protected:
    FeedIngestorTest() {
        server.server().Get("/feed.xml", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(feedBody, "application/rss+xml");
        });
        server.server().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("<html><body>Internal error</body></html>", "text/html");
        });
        server.start();
    }

    FeedIngestor ingestor(std::optional<std::filesystem::path> watchlist = std::nullopt) const {
        return FeedIngestor(50, YouTubeResolver(tools.manager(), {}, testsupport::offlineLoopbackSession()),
                            std::move(watchlist), std::make_shared<InMemoryKeychainStore>(),
                            FeedIngestor::defaultIgClientFactory(), testsupport::loopbackSession(),
                            MediaURLResolver(tools.manager(), {}, testsupport::offlineNamesPolicy()));
    }

    static Show makeShow(const std::string& source, const std::string& rss) {
        Show show;
        show.slug = "loopback-radio";
        show.title = "Loopback Radio";
        show.rss = rss;
        show.source = source;
        return show;
    }

    Show podcast() const { return makeShow("podcast", server.url("/feed.xml")); }

    PollResult poll(const Show& show, bool force = false,
                    const std::optional<std::filesystem::path>& watchlist = std::nullopt) {
        return ingestor(watchlist).poll(show, store, EpisodeStatus::deferred, force);
    }

    std::optional<std::string> meta(const std::string& prefix, const std::string& slug = "loopback-radio") {
        return store.meta().metaValue(prefix + slug);
    }

    // How far after now the stored back-off ends, in whole hours.
    std::int64_t backoffHoursFromNow() {
        auto until = TimeText::parse(meta(FeedBackoff::backoffUntilPrefix).value_or(""));
        if (!until) return -1;
        return duration_cast<hours>(*until - system_clock::now() + minutes(1)).count();
    }

    std::string feedBody = kFeed;
    testsupport::LoopbackServer server;
    testsupport::FakeTools tools;
};

TEST_F(FeedIngestorTest, FeedPolledTwiceGivesItsNewEpisodesOnceThenNone) {
    PollResult first = poll(podcast());
    EXPECT_EQ(guidsOf(first), (std::vector<std::string>{"ep-1", "ep-2"}));
    ASSERT_TRUE(first.channelMeta);
    EXPECT_EQ(first.channelMeta->title, "Loopback Radio");
    EXPECT_EQ(first.channelMeta->language, "en-us");
    EXPECT_EQ(doneLineValue("Podcast poll done", "new"), "2");

    auto second = store.episodes().episode("ep-2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->statusText, "deferred");
    EXPECT_EQ(second->showSlug, "loopback-radio");
    EXPECT_EQ(second->mp3Url, "https://example.com/2.mp3");
    EXPECT_EQ(second->pubDate, "2024-03-05T12:30:00");
    EXPECT_EQ(second->durationSec, 90);
    EXPECT_EQ(store.episodes().episode("ep-1")->durationSec, std::nullopt);
    EXPECT_EQ(meta(FeedBackoff::healthPrefix), "ok");

    PollResult again = poll(podcast());
    EXPECT_TRUE(again.episodes.empty());
    EXPECT_TRUE(again.channelMeta);
    EXPECT_EQ(doneLineValue("Podcast poll done", "new"), "0");
    EXPECT_EQ(doneLineValue("Podcast poll done", "existing"), "2");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM episodes"), 2);
}

TEST_F(FeedIngestorTest, RefusalsComeBeforeAnyFetchAndLeaveTheBackoffAlone) {
    struct Case {
        std::string name;
        std::function<void(Show&)> prepare;
        bool force;
        FeedIngestorError::Kind kind;
        std::string detail;
    };
    const Case cases[] = {
        {"disabled", [](Show& show) { show.enabled = false; }, false, FeedIngestorError::Kind::showDisabled, ""},
        {"disabled and forced", [](Show& show) { show.enabled = false; }, true,
         FeedIngestorError::Kind::showDisabled, ""},
        {"backed off", [](Show&) {}, false, FeedIngestorError::Kind::inBackoff, ""},
        {"local", [](Show& show) { show.source = "local"; }, false, FeedIngestorError::Kind::unsupportedSource,
         "local"},
        {"other capitals", [](Show& show) { show.source = "Podcast"; }, false,
         FeedIngestorError::Kind::unsupportedSource, "Podcast"},
        {"unknown", [](Show& show) { show.source = "soundcloud"; }, false,
         FeedIngestorError::Kind::unsupportedSource, "soundcloud"},
        {"generic without address", [](Show& show) { show.source = "ytdlp"; show.rss = ""; }, false,
         FeedIngestorError::Kind::unsupportedSource, "ytdlp — empty rss URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string until = c.name == "backed off" ? TimeText::utcMicroseconds(system_clock::now() + hours(5)) : "";
        store.meta().setMeta(FeedBackoff::backoffUntilPrefix + std::string("loopback-radio"), until);
        store.meta().setMeta(FeedBackoff::failCountPrefix + std::string("loopback-radio"), "0");
        Show show = podcast();
        c.prepare(show);
        FeedIngestorError error = pollError([&] { poll(show, c.force); });
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.detail(), c.detail);
        EXPECT_EQ(meta(FeedBackoff::failCountPrefix), "0");
        EXPECT_EQ(meta(FeedBackoff::backoffUntilPrefix), until);
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM episodes"), 0);
}

TEST_F(FeedIngestorTest, ForcedPollOfABackedOffFeedPollsAndClearsTheBackoff) {
    for (int i = 0; i < 3; ++i) FeedBackoff::onFailure("loopback-radio", store, system_clock::now());
    ASSERT_TRUE(FeedBackoff::inBackoff("loopback-radio", store, system_clock::now()));

    EXPECT_EQ(poll(podcast(), true).episodes.size(), 2u);
    EXPECT_TRUE(statetest::logged("Poll forced — bypassing backoff (user asked)", "FeedIngestor"));
    EXPECT_EQ(meta(FeedBackoff::failCountPrefix), "0");
    EXPECT_EQ(meta(FeedBackoff::backoffUntilPrefix), "");
}

TEST_F(FeedIngestorTest, UnreadableBackoffTimeCountsAsNotBackedOff) {
    store.meta().setMeta(FeedBackoff::backoffUntilPrefix + std::string("loopback-radio"), "next Tuesday");
    EXPECT_EQ(poll(podcast()).episodes.size(), 2u);
}

TEST_F(FeedIngestorTest, RefusedFeedAddressBacksTheFeedOffAtOnce) {
    for (const std::string& address : {std::string("ftp://example.com/feed.xml"), std::string("http://10.1.2.3/feed"),
                                       std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(address);
        FeedBackoff::onSuccess("loopback-radio", store);
        FeedIngestorError error = pollError([&] { poll(makeShow("podcast", address)); });
        EXPECT_EQ(error.kind(), FeedIngestorError::Kind::fetchFailed);
        EXPECT_THROW(std::rethrow_exception(error.underlying()), URLSafetyError);
        EXPECT_EQ(meta(FeedBackoff::failCountPrefix), "3");
        EXPECT_EQ(backoffHoursFromNow(), 24);
        EXPECT_EQ(pollError([&] { poll(podcast()); }).kind(), FeedIngestorError::Kind::inBackoff);
    }
}

TEST_F(FeedIngestorTest, RepeatedFailedPollsBackTheFeedOffForLongerEachTime) {
    const Show broken = makeShow("podcast", server.url("/broken"));
    for (int failure = 1; failure <= 2; ++failure) {
        EXPECT_EQ(pollError([&] { poll(broken); }).kind(), FeedIngestorError::Kind::fetchFailed);
        EXPECT_EQ(meta(FeedBackoff::failCountPrefix), std::to_string(failure));
        EXPECT_EQ(meta(FeedBackoff::healthPrefix), "fail");
        EXPECT_EQ(backoffHoursFromNow(), -1);
    }
    EXPECT_EQ(pollError([&] { poll(broken); }).kind(), FeedIngestorError::Kind::fetchFailed);
    EXPECT_EQ(backoffHoursFromNow(), 24);
    EXPECT_EQ(pollError([&] { poll(broken); }).kind(), FeedIngestorError::Kind::inBackoff);

    // Forced polls run despite the back-off and, failing, lengthen it.
    EXPECT_EQ(pollError([&] { poll(broken, true); }).kind(), FeedIngestorError::Kind::fetchFailed);
    EXPECT_EQ(backoffHoursFromNow(), 3 * 24);
    EXPECT_EQ(pollError([&] { poll(broken, true); }).kind(), FeedIngestorError::Kind::fetchFailed);
    EXPECT_EQ(backoffHoursFromNow(), 7 * 24);
    EXPECT_EQ(meta(FeedBackoff::failCountPrefix), "5");
}

TEST_F(FeedIngestorTest, FeedWithoutEntriesIsASuccess) {
    FeedBackoff::onFailure("loopback-radio", store, system_clock::now());
    feedBody = R"(<?xml version="1.0"?><rss version="2.0"><channel><title>Quiet</title></channel></rss>)";
    PollResult result = poll(podcast());
    EXPECT_TRUE(result.episodes.empty());
    ASSERT_TRUE(result.channelMeta);
    EXPECT_EQ(result.channelMeta->title, "Quiet");
    EXPECT_EQ(doneLineValue("Podcast poll done", "entries"), "0");
    EXPECT_EQ(meta(FeedBackoff::failCountPrefix), "0");
    EXPECT_EQ(meta(FeedBackoff::healthPrefix), "ok");
}

TEST_F(FeedIngestorTest, FailingEpisodeWriteEndsThePollWithTheDatabaseErrorAndKeepsEarlierRows) {
    // The manifest lists ep-1 first.
    sql("CREATE TRIGGER refuse_ep2 BEFORE INSERT ON episodes WHEN NEW.guid = 'ep-2' "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    EXPECT_THROW(poll(podcast()), platform::sqlite::DatabaseError);
    EXPECT_TRUE(store.episodes().episode("ep-1"));
    EXPECT_FALSE(store.episodes().episode("ep-2"));
    EXPECT_FALSE(meta(FeedBackoff::failCountPrefix));
    EXPECT_FALSE(meta(FeedBackoff::healthPrefix));
}

TEST_F(FeedIngestorTest, AuthorAndLanguageAreWrittenBackOnlyWithAWatchlistFile) {
    const auto watchlistURL = dir / "watchlist.yaml";
    Show pinned = podcast();
    pinned.language = "de";
    Show other = makeShow("podcast", "https://example.com/other.xml");
    other.slug = "other";
    Watchlist{{pinned, other}}.saveAtomic(watchlistURL, false);
    const std::string before = testsupport::readFile(watchlistURL);

    poll(pinned);
    EXPECT_EQ(testsupport::readFile(watchlistURL), before);
    EXPECT_FALSE(statetest::logged("Backfilling podcast author", "FeedIngestor"));

    poll(pinned, false, watchlistURL);
    Watchlist after = Watchlist::load(watchlistURL);
    ASSERT_EQ(after.shows.size(), 2u);
    EXPECT_EQ(after.shows[0].author, "Jane Host");
    EXPECT_EQ(after.shows[0].language, "");
    EXPECT_EQ(after.shows[1], other);

    // An author already set is kept, whatever the feed says.
    Show named = after.shows[0];
    named.author = "Someone Else";
    Watchlist{{named, other}}.saveAtomic(watchlistURL, false);
    poll(named, false, watchlistURL);
    EXPECT_EQ(Watchlist::load(watchlistURL).shows[0].author, "Someone Else");
}

// Unreadable pieces are dropped, so "1:xx:30" and "1:2:3:4" (whose third
// piece is "3:4") read as minutes and seconds.
TEST(FeedIngestorDuration, ReadsWholeSecondsFromDurationTexts) {
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {"1:30", 90},        {"01:02:03", 3723}, {"3600", 3600},      {"0", std::nullopt},
        {"12.5", std::nullopt}, {"1:xx:30", 90},  {"  45\n", 45},       {"", std::nullopt},
        {"0:00", std::nullopt}, {"-5", std::nullopt}, {"1:2:3:4", 62}, {"::30", std::nullopt},
        {"+2:05", 125},      {"abc", std::nullopt},
        // Empty pieces count as no split.
        {":1:2:3", 3723},    {"1:::2:3", 3723},  {"::1:30", 90},       {"1:2:3:", 62},
        // Digits a feed may hold that no 64-bit count of seconds can.
        {"999999999999999999:00", std::nullopt}, {"2562047788015216:00:00", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(FeedIngestor::parseDurationSeconds(text), expected) << "\"" << text << "\"";
    }
}

// A fake yt-dlp that answers the channel-id probe and lists each tab from a
// file the test can rewrite between polls.
class FeedIngestorYouTubeTest : public FeedIngestorTest {
protected:
    FeedIngestorYouTubeTest() {
        tools.install("yt-dlp", "case \"$*\" in\n"
                                "  *--print*) echo " + std::string(kChannel) + " ;;\n"
                                "  */videos*) cat '" + videosFile().string() + "' ;;\n"
                                "  */shorts*) cat '" + shortsFile().string() + "' ;;\n"
                                "esac");
    }

    std::filesystem::path videosFile() const { return tools.folder() / "videos.jsonl"; }
    std::filesystem::path shortsFile() const { return tools.folder() / "shorts.jsonl"; }

    static constexpr const char* kChannel = "UCaaaaaaaaaaaaaaaaaaaaaa";
};

TEST_F(FeedIngestorYouTubeTest, ChannelEntriesLandOnceAndKeepTheirDates) {
    testsupport::writeFile(videosFile(),
                           R"({"id":"vid00000001","title":"Long talk","upload_date":"20240301","duration":600})"
                           "\n"
                           R"({"id":"vid00000002","title":"Interview","timestamp":1709640000})"
                           "\n");
    testsupport::writeFile(shortsFile(), R"({"id":"short000001","title":"A short","upload_date":"20240302"})"
                                         "\n");
    const auto watchlistURL = dir / "watchlist.yaml";
    Show show = makeShow("youtube", "https://www.youtube.com/@LoopbackTalks");
    show.skipShorts = false;
    Watchlist{{show}}.saveAtomic(watchlistURL, false);

    PollResult first = poll(show, false, watchlistURL);
    EXPECT_EQ(guidsOf(first), (std::vector<std::string>{"vid00000001", "vid00000002", "short000001"}));
    EXPECT_FALSE(first.channelMeta);
    EXPECT_EQ(store.episodes().episode("vid00000001")->pubDate, "2024-03-01");
    EXPECT_EQ(store.episodes().episode("vid00000002")->pubDate, "2024-03-05");
    EXPECT_EQ(store.episodes().episode("vid00000001")->mp3Url, "https://www.youtube.com/watch?v=vid00000001");
    EXPECT_EQ(store.episodes().episode("vid00000001")->durationSec, 600);
    EXPECT_EQ(Watchlist::load(watchlistURL).shows[0].author, "@LoopbackTalks");
    EXPECT_EQ(tools.runs("yt-dlp").size(), 3u);

    // A later flat listing often carries no dates; the stored ones stay.
    testsupport::writeFile(videosFile(), R"({"id":"vid00000001","title":"Long talk"})"
                                         "\n"
                                         R"({"id":"vid00000002","title":"Interview"})"
                                         "\n");
    testsupport::writeFile(shortsFile(), R"({"id":"short000001","title":"A short"})"
                                         "\n");
    EXPECT_TRUE(poll(show).episodes.empty());
    EXPECT_EQ(doneLineValue("YouTube poll done", "new"), "0");
    EXPECT_EQ(doneLineValue("YouTube poll done", "existing"), "3");
    EXPECT_EQ(store.episodes().episode("vid00000001")->pubDate, "2024-03-01");
    EXPECT_EQ(store.episodes().episode("vid00000002")->pubDate, "2024-03-05");
    EXPECT_EQ(store.episodes().episode("short000001")->pubDate, "2024-03-02");
    EXPECT_EQ(store.episodes().episode("vid00000001")->durationSec, 600);
}

TEST_F(FeedIngestorYouTubeTest, FailingShortsTabInsertsNothingAndCountsAsAFailure) {
    testsupport::writeFile(videosFile(), R"({"id":"vid00000001","title":"Long talk"})"
                                         "\n");
    tools.install("yt-dlp", "case \"$*\" in\n"
                            "  */videos*) cat '" + videosFile().string() + "' ;;\n"
                            "  *) echo 'ERROR: shorts unavailable' >&2; exit 1 ;;\n"
                            "esac");
    Show show = makeShow("youtube", "https://www.youtube.com/channel/" + std::string(kChannel));
    show.skipShorts = false;
    FeedIngestorError error = pollError([&] { poll(show); });
    EXPECT_EQ(error.kind(), FeedIngestorError::Kind::fetchFailed);
    EXPECT_NE(error.detail().find("shorts unavailable"), std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM episodes"), 0);
    EXPECT_EQ(meta(FeedBackoff::failCountPrefix), "1");
}

TEST_F(FeedIngestorYouTubeTest, NoTabsListsNothingAndStillSucceeds) {
    Show show = makeShow("youtube", "https://www.youtube.com/channel/" + std::string(kChannel));
    show.includeVideos = false;
    show.skipShorts = true;
    EXPECT_TRUE(poll(show).episodes.empty());
    EXPECT_TRUE(tools.runs("yt-dlp").empty());
    EXPECT_EQ(doneLineValue("YouTube poll done", "videos"), "0");
    EXPECT_EQ(meta(FeedBackoff::healthPrefix), "ok");
}

TEST_F(FeedIngestorYouTubeTest, ShowWithoutVideosListsTheShortsTabOnly) {
    testsupport::writeFile(shortsFile(), R"({"id":"short000001","title":"A short"})"
                                         "\n");
    Show show = makeShow("youtube", "https://www.youtube.com/channel/" + std::string(kChannel));
    show.includeVideos = false;
    show.skipShorts = false;
    EXPECT_EQ(guidsOf(poll(show)), (std::vector<std::string>{"short000001"}));
    const auto runs = tools.runs("yt-dlp");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(std::any_of(runs[0].begin(), runs[0].end(),
                            [](const std::string& argument) { return argument.ends_with("/shorts"); }));
}

TEST_F(FeedIngestorYouTubeTest, UnresolvableChannelCountsAsAFailure) {
    tools.install("yt-dlp", "echo 'ERROR: This channel does not exist.' >&2; exit 1");
    FeedIngestorError error = pollError([&] { poll(makeShow("youtube", "https://www.youtube.com/@NoSuchName")); });
    EXPECT_EQ(error.kind(), FeedIngestorError::Kind::fetchFailed);
    EXPECT_TRUE(statetest::logged("YouTube channel ID resolution failed", "FeedIngestor"));
    EXPECT_EQ(meta(FeedBackoff::failCountPrefix), "1");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM episodes"), 0);
}

TEST(FeedIngestorHandle, NamesTheHandleOfHandleLinksOnly) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://www.youtube.com/@LoopbackTalks", "@LoopbackTalks"},
        {"https://www.youtube.com/@LoopbackTalks/videos", "@LoopbackTalks"},
        {"@LoopbackTalks", "@LoopbackTalks"},
        {"https://www.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa", std::nullopt},
        {"https://www.youtube.com/watch?v=vid00000001", std::nullopt},
        {"https://www.youtube.com/playlist?list=PL123", std::nullopt},
        {"not a link at all", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(FeedIngestor::youTubeHandleFromInput(input), expected) << input;
    }
}

TEST_F(FeedIngestorTest, GenericSourceEntriesLandOnceAndKeepTheDateTheyWereFirstSeen) {
    tools.installPrinting("yt-dlp", R"({"id":"a1","title":"Part one","url":"https://media.example.com/a1"})"
                                    "\n"
                                    R"({"id":"a2","title":"Part two","url":""})"
                                    "\n");
    const Show show = makeShow("ytdlp", "https://media.example.com/playlist/7");

    PollResult first = poll(show);
    EXPECT_EQ(guidsOf(first), (std::vector<std::string>{"ytdlp:a1", "ytdlp:a2"}));
    const std::string today = TimeText::utcDay(system_clock::now());
    EXPECT_EQ(store.episodes().episode("ytdlp:a1")->pubDate, today);
    EXPECT_EQ(store.episodes().episode("ytdlp:a1")->mp3Url, "https://media.example.com/a1");
    EXPECT_EQ(store.episodes().episode("ytdlp:a2")->mp3Url, show.rss);
    EXPECT_EQ(store.episodes().episode("ytdlp:a1")->durationSec, std::nullopt);
    ASSERT_EQ(tools.runs("yt-dlp").size(), 1u);
    EXPECT_EQ(tools.runs("yt-dlp")[0],
              testsupport::withBase({"--flat-playlist", "--dump-json", "--no-warnings", "--playlist-end", "50", "--",
                                     show.rss}));

    // As if the first poll had been a week ago: the next poll keeps that day.
    sql("UPDATE episodes SET pub_date = '2024-01-01'");
    EXPECT_TRUE(poll(show).episodes.empty());
    EXPECT_EQ(doneLineValue("ytdlp poll done", "existing"), "2");
    EXPECT_EQ(store.episodes().episode("ytdlp:a1")->pubDate, "2024-01-01");
    EXPECT_EQ(store.episodes().episode("ytdlp:a2")->pubDate, "2024-01-01");
}

TEST_F(FeedIngestorTest, FailingGenericListingCountsTowardsTheBackoff) {
    tools.installPrinting("yt-dlp", "", 1, "ERROR: Unsupported URL");
    const Show show = makeShow("ytdlp", "https://media.example.com/nothing");
    for (int failure = 1; failure <= 3; ++failure) {
        FeedIngestorError error = pollError([&] { poll(show); });
        EXPECT_EQ(error.kind(), FeedIngestorError::Kind::fetchFailed);
        EXPECT_THROW(std::rethrow_exception(error.underlying()), MediaURLResolverError);
    }
    EXPECT_EQ(backoffHoursFromNow(), 24);
}

TEST_F(FeedIngestorTest, FeedPasswordsAndAddressesInToolErrorsStayOutOfTheLogFile) {
    tools.installPrinting("yt-dlp", "", 1,
                          "ERROR: Unsupported URL: https://media.example.com/list?token=feed-tok-2b9d\n"
                          "ERROR: cookies at /home/alice/.cache/feed-cookies-4c1.txt\n");
    const Show show = makeShow("ytdlp", "https://alice:feed-pass-6e8a@media.example.com/list?token=feed-tok-2b9d");
    EXPECT_EQ(pollError([&] { poll(show); }).kind(), FeedIngestorError::Kind::fetchFailed);

    EXPECT_TRUE(logtest::logFileHasLineWith("Poll starting", "feed=https://media.example.com/list"));
    EXPECT_TRUE(logtest::logFileHasLineWith("ytdlp enumeration failed", "Unsupported URL"));
    EXPECT_EQ(logtest::leakedIntoLogFile({"feed-pass-6e8a", "alice:", "feed-tok-2b9d", "feed-cookies-4c1"}),
              std::vector<std::string>{});
}

}  // namespace
