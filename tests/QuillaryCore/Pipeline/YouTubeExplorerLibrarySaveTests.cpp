#include "QuillaryCore/Pipeline/YouTubeExplorerLibrarySave.hpp"

#include <set>

#include <gtest/gtest.h>

#include "QuillaryCore/Ingest/LocalIngestService.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;
using statetest::lastLogLine;
using testsupport::readFile;

TranscriptionSegment segment(double start, double end, std::string text) {
    TranscriptionSegment piece;
    piece.start = start;
    piece.end = end;
    piece.text = std::move(text);
    return piece;
}

ExtractedTranscript captionTranscript() {
    ExtractedTranscript transcript;
    transcript.videoID = "dQw4w9WgXcQ";
    transcript.title = "Never gonna";
    transcript.channelID = "UC123";
    transcript.channelHandle = "@janedoe";
    transcript.channelName = "Jane Doe";
    transcript.segments = {segment(0.0, 1.5, "Hello there"), segment(1.5, 3.0, "general listener")};
    transcript.language = "en";
    return transcript;
}

Show podcast(const std::string& slug, const std::string& title, std::optional<std::string> creator = std::nullopt) {
    Show show;
    show.slug = slug;
    show.title = title;
    show.rss = "https://feeds.example/" + slug;
    show.creator = std::move(creator);
    return show;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

class YouTubeExplorerLibrarySaveTest : public statetest::StateStoreTest {
protected:
    YouTubeExplorerLibrarySaveTest() {
        settings.saveSrt = false;
        settings.saveTxt = false;
        settings.saveHtml = false;
        settings.saveOkf = false;
        settings.saveVtt = false;
        settings.saveCsv = false;
    }

    IngestResult save(const ExtractedTranscript& transcript) {
        return YouTubeExplorerLibrarySave::save(transcript, store, watchlist(), output(), settings);
    }

    fs::path watchlist() const { return dir / "watchlist.yaml"; }
    fs::path output() const { return dir / "Transcripts"; }

    std::optional<Show> show(const std::string& slug) const {
        for (const Show& entry : Watchlist::load(watchlist()).shows) {
            if (entry.slug == slug) return entry;
        }
        return std::nullopt;
    }

    Settings settings;
};

TEST_F(YouTubeExplorerLibrarySaveTest, FilesTheTranscriptAsAFinishedEpisodeOfTheChannel) {
    const auto result = save(captionTranscript());
    const std::string url = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    EXPECT_EQ(result, (IngestResult{url, "local:" + LocalIngestService::fnv1aHex(url), "youtube-UC123", true}));

    const auto episode = store.episodes().episode(result.guid);
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->statusText, "done");
    EXPECT_EQ(episode->title, "Never gonna");
    EXPECT_EQ(episode->mp3Url, url);
    EXPECT_EQ(episode->transcriptOrigin, "captions:manual");
    ASSERT_TRUE(episode->transcriptPath);
    const fs::path markdown = *episode->transcriptPath;
    EXPECT_EQ(markdown.extension(), ".md");
    EXPECT_NE(readFile(markdown).find("Hello there"), std::string::npos);
    // Every sidecar off: the Markdown file alone.
    EXPECT_EQ(filesIn(output()), (std::set<std::string>{fs::relative(markdown, output()).string()}));

    const auto channel = show("youtube-UC123");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->title, "Jane Doe");
    EXPECT_EQ(channel->source, "youtube");
    EXPECT_EQ(channel->author, "Jane Doe");
    EXPECT_TRUE(channel->oneOff);
    EXPECT_FALSE(channel->enabled);
    const auto line = lastLogLine("YouTube Explorer: saved to library");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->context, (LogContext{{"guid", result.guid}, {"videoID", "dQw4w9WgXcQ"}}));

    // Again: the same row, the transcript written over.
    const auto again = save(captionTranscript());
    EXPECT_EQ(again.guid, result.guid);
    EXPECT_FALSE(again.isNew);
    EXPECT_EQ(store.episodes().episodeCount(), 1);
    EXPECT_EQ(filesIn(output()).size(), 1u);
}

TEST_F(YouTubeExplorerLibrarySaveTest, EachSidecarSwitchWritesOnlyItsOwnFile) {
    struct Case {
        bool Settings::*saveSwitch;
        const char* extension;
    };
    const Case cases[] = {
        {&Settings::saveSrt, ".srt"}, {&Settings::saveTxt, ".txt"}, {&Settings::saveHtml, ".html"},
        {&Settings::saveOkf, ".okf.md"}, {&Settings::saveVtt, ".vtt"}, {&Settings::saveCsv, ".csv"},
    };
    for (const Case& c : cases) {
        fs::remove_all(output());
        settings.*c.saveSwitch = true;
        const auto result = save(captionTranscript());
        settings.*c.saveSwitch = false;

        const fs::path markdown = *store.episodes().episode(result.guid)->transcriptPath;
        const std::string stem = fs::relative(markdown, output()).replace_extension("").string();
        EXPECT_EQ(filesIn(output()), (std::set<std::string>{stem + ".md", stem + c.extension})) << c.extension;
    }
}

TEST_F(YouTubeExplorerLibrarySaveTest, FailedTranscriptWriteLeavesTheEpisodePending) {
    testsupport::writeFile(output(), "a file where the output folder should be");
    LogStore::shared().clear();
    EXPECT_ANY_THROW(save(captionTranscript()));

    const std::string guid = "local:" + LocalIngestService::fnv1aHex("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    const auto episode = store.episodes().episode(guid);
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->statusText, "pending");
    EXPECT_FALSE(episode->transcriptPath);
    EXPECT_FALSE(lastLogLine("YouTube Explorer: saved to library"));
}

TEST_F(YouTubeExplorerLibrarySaveTest, SlugTitleAndOriginFollowTheTranscript) {
    struct Case {
        std::optional<std::string> channelID;
        std::optional<std::string> handle;
        std::optional<std::string> name;
        ExtractedTranscript::Source source;
        std::optional<bool> captionsAuto;
        std::string slug;
        std::string title;
        std::string origin;
    };
    const Case cases[] = {
        {std::nullopt, "@handle", std::nullopt, ExtractedTranscript::Source::captions, true, "youtube-explorer",
         "@handle", "captions:auto"},
        {"UCabc", std::nullopt, std::nullopt, ExtractedTranscript::Source::engine, std::nullopt, "youtube-UCabc", "UCabc",
         "asr::"},
        {"", std::nullopt, std::nullopt, ExtractedTranscript::Source::captions, false, "youtube-", "", "captions:manual"},
    };
    int video = 0;
    for (const Case& c : cases) {
        ExtractedTranscript transcript = captionTranscript();
        transcript.videoID = "video" + std::to_string(video++);
        transcript.channelID = c.channelID;
        transcript.channelHandle = c.handle;
        transcript.channelName = c.name;
        transcript.source = c.source;
        transcript.captionsAuto = c.captionsAuto;

        const auto result = save(transcript);
        EXPECT_EQ(result.showSlug, c.slug);
        EXPECT_EQ(store.episodes().episode(result.guid)->transcriptOrigin, c.origin) << c.slug;
        ASSERT_TRUE(show(c.slug)) << c.slug;
        EXPECT_EQ(show(c.slug)->title, c.title);
    }

    ExtractedTranscript anonymous = captionTranscript();
    anonymous.channelID.reset();
    anonymous.channelHandle.reset();
    anonymous.channelName.reset();
    save(anonymous);
    EXPECT_EQ(show("youtube-explorer")->title, "@handle");  // created by the first case, kept
}

TEST_F(YouTubeExplorerLibrarySaveTest, LinksTheCreatorOnlyWhenExactlyOneShowMatches) {
    struct Case {
        std::vector<Show> followed;
        std::optional<std::string> linked;
    };
    Show youtubeTwin = podcast("jane-yt", "Jane Doe");
    youtubeTwin.source = "youtube";
    const Case cases[] = {
        {{podcast("garden", "Garden Hour")}, std::nullopt},
        {{podcast("jane-pod", "Jane Doe Podcast"), youtubeTwin}, "Jane Doe Podcast"},
        {{podcast("jane-pod", "Jane Doe Podcast", " Jane Doe Official ")}, "Jane Doe Official"},
        {{podcast("jane-pod", "Jane Doe Podcast"), podcast("jane-talks", "Jane Doe Talks")}, std::nullopt},
    };
    for (const Case& c : cases) {
        fs::remove(watchlist());
        Watchlist{c.followed}.saveAtomic(watchlist(), true);
        LogStore::shared().clear();
        save(captionTranscript());

        // Without a link the pseudo-show keeps the channel name it was made with.
        EXPECT_EQ(show("youtube-UC123")->creator, c.linked.value_or("Jane Doe")) << c.followed.front().slug;
        const auto line = c.linked ? lastLogLine("YouTube Explorer: auto-linked YouTube channel to " + *c.linked)
                                   : std::nullopt;
        EXPECT_EQ(line.has_value(), c.linked.has_value());
        if (line) {
            EXPECT_EQ(line->context.at(1), (std::pair<std::string, std::string>{"matchedShow", "jane-pod"}));
        }
    }
}

TEST_F(YouTubeExplorerLibrarySaveTest, BlankChannelNameSkipsTheCreatorStep) {
    Watchlist{{podcast("pod", "Jane Doe")}}.saveAtomic(watchlist(), true);
    ExtractedTranscript transcript = captionTranscript();
    transcript.channelName = " \t ";
    LogStore::shared().clear();
    save(transcript);
    EXPECT_FALSE(show("youtube-UC123")->creator);
    for (const LogLine& line : LogStore::shared().snapshot()) {
        EXPECT_EQ(line.message.find("auto-link"), std::string::npos) << line.message;
    }
}

TEST_F(YouTubeExplorerLibrarySaveTest, UnreadableWatchlistStopsTheSaveBeforeAnyFile) {
    testsupport::writeFile(watchlist(), "shows: [ {slug: broken\n");
    EXPECT_ANY_THROW(save(captionTranscript()));
    EXPECT_EQ(store.episodes().episodeCount(), 0);
    EXPECT_FALSE(fs::exists(output()));
}

}  // namespace
}  // namespace quillary
