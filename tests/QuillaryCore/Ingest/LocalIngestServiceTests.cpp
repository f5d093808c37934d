#include "QuillaryCore/Ingest/LocalIngestService.hpp"

#include <gtest/gtest.h>

#include "Platform/Http/Url.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using statetest::lastLogLine;
using testsupport::readFile;
using testsupport::writeFile;

TEST(LocalIngestServiceHelpers, HashIsPublishedFNV1a64) {
    EXPECT_EQ(LocalIngestService::fnv1aHex(""), "cbf29ce484222325");
    EXPECT_EQ(LocalIngestService::fnv1aHex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(LocalIngestService::fnv1aHex("foobar"), "85944171f73967e8");
}

TEST(LocalIngestServiceHelpers, OneOffPrefixIsCaseSensitive) {
    EXPECT_TRUE(LocalIngestService::isOneOffGuid("local:0123456789abcdef"));
    EXPECT_FALSE(LocalIngestService::isOneOffGuid("Local:0123456789abcdef"));
    EXPECT_FALSE(LocalIngestService::isOneOffGuid("ig:abc"));
}

TEST(LocalIngestServiceHelpers, SlugForWatchComparesWholeNormalisedComponents) {
    struct Case {
        const char* file;
        const char* root;
        const char* slug;
    };
    const Case cases[] = {
        {"/w/ep.mp3", "/w", "local-files"},
        {"/w/My Podcast/ep.mp3", "/w", "my-podcast"},
        {"/w/My Podcast/deeper/ep.mp3", "/w/", "my-podcast"},
        {"/w/!!!/ep.mp3", "/w", "show"},
        {"/a/bc/sub/x.mp3", "/a/b", "local-files"},
        {"/a/bc/x.mp3", "/a/b", "local-files"},
        {"/a/b/../bc/sub/x.mp3", "/a/b", "local-files"},
        {"/a/b/./sub/x.mp3", "/a/./b", "sub"},
        {"/elsewhere/sub/x.mp3", "/w", "local-files"},
        {"/w", "/w", "local-files"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalIngestService::slugForWatch(c.file, c.root), c.slug) << c.file << " under " << c.root;
    }
}

TEST(LocalIngestServiceHelpers, SlugForFolderName) {
    EXPECT_EQ(LocalIngestService::slugForFolderName(" \n\t"), "local-files");
    EXPECT_EQ(LocalIngestService::slugForFolderName("  Garden Hour \n"), "garden-hour");
    EXPECT_EQ(LocalIngestService::slugForFolderName("???"), "show");
}

class LocalIngestServiceTest : public statetest::StateStoreTest {
protected:
    fs::path watchlist() const { return dir / "watchlist.yaml"; }

    std::optional<Show> show(const std::string& slug) const {
        for (const Show& entry : Watchlist::load(watchlist()).shows) {
            if (entry.slug == slug) return entry;
        }
        return std::nullopt;
    }

    // A media file with a known modification time.
    fs::path mediaFile(const std::string& relative, sys_days written = sys_days{year{2023} / 7 / 14}) {
        const fs::path path = dir / relative;
        writeFile(path, "audio");
        fs::last_write_time(path, file_clock::from_sys(sys_seconds{written + hours{12}}));
        return path;
    }

    LocalIngestService service{store, watchlist()};
};

TEST_F(LocalIngestServiceTest, FilesGetStableGuidsInTheLocalFilesPseudoShow) {
    const fs::path episode = mediaFile("in box/Episode 12.MP3");
    const fs::path notes = mediaFile("in box/notes.txt");
    const fs::path bare = mediaFile("in box/README");

    const auto first = service.import({episode, notes, bare});
    ASSERT_EQ(first.size(), 1u);
    const std::string guid = "local:" + LocalIngestService::fnv1aHex(episode.string());
    EXPECT_EQ(first[0], (IngestResult{platform::http::fileURLText(episode), guid, "local-files", true}));

    const auto stored = store.episodes().episode(guid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Episode 12");
    EXPECT_EQ(stored->showSlug, "local-files");
    EXPECT_EQ(stored->statusText, "pending");
    EXPECT_EQ(stored->pubDate, "2023-07-14");
    EXPECT_TRUE(stored->mp3Url.starts_with("file:///")) << stored->mp3Url;
    EXPECT_NE(stored->mp3Url.find("in%20box/Episode%2012.MP3"), std::string::npos) << stored->mp3Url;
    EXPECT_EQ(platform::http::filePathFromURL(stored->mp3Url), episode);

    const auto bucket = show("local-files");
    ASSERT_TRUE(bucket);
    EXPECT_EQ(bucket->title, "Local files");
    EXPECT_EQ(bucket->source, "local");
    EXPECT_FALSE(bucket->enabled);
    EXPECT_TRUE(bucket->oneOff);
    EXPECT_FALSE(bucket->author);

    // Taken in again after the file changed: the same episode, its date moved.
    fs::last_write_time(episode, file_clock::from_sys(sys_seconds{sys_days{year{2023} / 8 / 1}}));
    const auto second = service.import({dir / "in box/./Episode 12.MP3"});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].guid, guid);
    EXPECT_FALSE(second[0].isNew);
    EXPECT_EQ(store.episodes().episode(guid)->pubDate, "2023-08-01");
    EXPECT_EQ(store.episodes().episodeCount(), 1);
    EXPECT_EQ(Watchlist::load(watchlist()).shows.size(), 1u);
}

TEST_F(LocalIngestServiceTest, FileWithoutReadableDateIsDatedToday) {
    const fs::path gone = dir / "gone before intake.mp3";
    const auto results = service.import({gone});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(store.episodes().episode(results[0].guid)->pubDate, TimeText::utcDay(system_clock::now()));
}

TEST_F(LocalIngestServiceTest, FolderImportNamesThePseudoShowAfterTheFolder) {
    mediaFile("Garden Hour/one.mp3");
    mediaFile("Garden Hour/season 2/two.m4a");
    mediaFile("Garden Hour/.hidden.mp3");
    mediaFile("Garden Hour/cover.jpg");

    const auto results = service.importFolder(dir / "Garden Hour/");
    ASSERT_EQ(results.size(), 2u);
    for (const IngestResult& result : results) EXPECT_EQ(result.showSlug, "garden-hour");
    const auto folderShow = show("garden-hour");
    ASSERT_TRUE(folderShow);
    EXPECT_EQ(folderShow->title, "Garden Hour");
    EXPECT_TRUE(folderShow->oneOff);

    const auto single = service.importFolder(mediaFile("loose.ogg"));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].showSlug, "local-files");
}

TEST_F(LocalIngestServiceTest, FailedRegistrationIsLoggedAndTheOthersGoOn) {
    sql("CREATE TRIGGER refuse BEFORE INSERT ON episodes WHEN NEW.title = 'broken' "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    testing::internal::CaptureStdout();
    const auto results = service.import({mediaFile("broken.mp3"), mediaFile("fine.mp3")});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(store.episodes().episode(results[0].guid)->title, "fine");
    const auto line = lastLogLine("LocalIngestService: failed to register file");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->component, "LocalIngest");
    EXPECT_EQ(line->level, LogLevel::warn);
    EXPECT_EQ(line->context.at(0), (std::pair<std::string, std::string>{"file", "broken.mp3"}));
    EXPECT_NE(line->context.at(1).second.find("disk is full"), std::string::npos);
}

TEST_F(LocalIngestServiceTest, LinkWithBlankAuthorMakesAPseudoShowWithoutAuthor) {
    const auto result =
        service.importURL("A talk", "https://example.org/talk", "talks", "Talks", "", std::string("   "), " Vimeo ");
    const std::string guid = "local:" + LocalIngestService::fnv1aHex("https://example.org/talk");
    EXPECT_EQ(result, (IngestResult{"https://example.org/talk", guid, "talks", true}));

    const auto created = show("talks");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title, "Talks");
    EXPECT_EQ(created->source, "vimeo");
    EXPECT_FALSE(created->author);
    EXPECT_FALSE(created->creator);
    const auto line = lastLogLine("LocalIngestService: created one-off pseudo-show");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->context, (LogContext{{"slug", "talks"},
                                         {"title", "Talks"},
                                         {"source", "vimeo"},
                                         {"author", "none"},
                                         {"artwork", "none"}}));

    const auto stored = store.episodes().episode(guid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "A talk");
    EXPECT_EQ(stored->mp3Url, "https://example.org/talk");
    EXPECT_EQ(stored->statusText, "pending");
    EXPECT_EQ(stored->pubDate, TimeText::utcDay(system_clock::now()));

    EXPECT_FALSE(service.importURL("A talk", "https://example.org/talk", "talks", "Talks", "", {}, "").isNew);
}

TEST_F(LocalIngestServiceTest, LinkThatIsNoURLStillBecomesAnEpisode) {
    const auto result = service.importURL("Odd", "not a link", "odd", "Odd", "", {}, "");
    EXPECT_TRUE(result.fileURL.starts_with("file:///")) << result.fileURL;
    EXPECT_TRUE(result.fileURL.ends_with("/not%20a%20link")) << result.fileURL;
    EXPECT_TRUE(store.episodes().episode(result.guid));
    EXPECT_EQ(show("odd")->source, "other");
}

TEST_F(LocalIngestServiceTest, LaterIntakesFillAuthorArtworkAndAnEmptyCreator) {
    service.importURL("One", "https://example.org/1", "chan", "Chan", "", {}, "youtube");
    service.importURL("Two", "https://example.org/2", "chan", "Other title", "https://img.example/a.jpg",
                      std::string(" Jane Doe "), "youtube");
    auto updated = show("chan");
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->title, "Chan");
    EXPECT_EQ(updated->artworkUrl, "https://img.example/a.jpg");
    EXPECT_EQ(updated->author, "Jane Doe");
    EXPECT_EQ(updated->creator, "Jane Doe");

    service.importURL("Three", "https://example.org/3", "chan", "Chan", "", std::string("J. Doe"), "youtube");
    updated = show("chan");
    EXPECT_EQ(updated->author, "J. Doe");
    EXPECT_EQ(updated->creator, "Jane Doe");
}

TEST_F(LocalIngestServiceTest, RefusedWatchlistSaveStopsBeforeAnyEpisode) {
    const std::string unreadable = "shows: [ {slug: broken\n";
    writeFile(watchlist(), unreadable);

    EXPECT_ANY_THROW(service.import({mediaFile("a.mp3")}));
    EXPECT_ANY_THROW(service.importURL("T", "https://example.org/x", "s", "S", "", {}, "youtube"));
    EXPECT_EQ(store.episodes().episodeCount(), 0);
    EXPECT_EQ(readFile(watchlist()), unreadable);
}

TEST_F(LocalIngestServiceTest, WithoutWatchlistFileEpisodesAreStillWritten) {
    LocalIngestService bare(store, std::nullopt);
    EXPECT_EQ(bare.import({mediaFile("a.mp3")}).size(), 1u);
    EXPECT_TRUE(bare.importURL("T", "https://example.org/x", "s", "S", "", {}, "youtube").isNew);
    EXPECT_EQ(store.episodes().episodeCount(), 2);
    EXPECT_FALSE(fs::exists(watchlist()));
}

}  // namespace
}  // namespace quillary
