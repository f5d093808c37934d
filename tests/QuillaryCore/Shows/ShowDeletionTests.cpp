#include "QuillaryCore/Shows/ShowDeletion.hpp"

#include <set>

#include <gtest/gtest.h>

#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/Text/TextNormalization.hpp"
#include "QuillaryCore/Transcription/TranscriptFormat.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using statetest::logged;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSRT = "1\n00:00:00,000 --> 00:00:02,000\nHello there\n\n2\n00:00:02,000 --> 00:00:04,000\nGeneral talk\n";
constexpr const char* kMarkdown = "---\nguid: \"e2\"\n---\n# Episode two\n\nSpoken words here.\n";

class ShowDeletionTest : public statetest::StateStoreTest {
protected:
    ShowDeletionTest() : trash(store, trashDir, LibraryFileGuard(mediaDir, trashDir, outputRoot)) {}

    static Show show(const std::string& slug) {
        Show show;
        show.slug = slug;
        show.title = "Title of " + slug;
        show.rss = "https://feeds.test/" + slug;
        show.addedAt = "2024-02-02";
        return show;
    }

    void follow(const std::vector<std::string>& slugs) {
        Watchlist watchlist;
        for (const std::string& slug : slugs) watchlist.shows.push_back(show(slug));
        watchlist.saveAtomic(watchlistURL, true);
    }

    std::vector<std::string> followedSlugs() {
        std::vector<std::string> slugs;
        for (const Show& followed : Watchlist::load(watchlistURL).shows) slugs.push_back(followed.slug);
        return slugs;
    }

    // A done episode whose transcript and media lie where the writer and the
    // downloader put them.
    Episode recordEpisode(const std::string& guid, const std::string& slug) {
        Episode episode = makeEpisode(guid, slug);
        episode.statusText = "done";
        episode.transcriptPath = (outputRoot / TextNormalization::slugify(slug) / (guid + ".md")).string();
        episode.mp3Path = (mediaDir / TextNormalization::slugify(slug) / (guid + ".mp3")).string();
        store.episodes().upsert(episode);
        return episode;
    }

    // Three episodes of "café-talk": one with subtitles and text sidecars,
    // one with an empty subtitle file, one whose transcript is gone.
    void seedCafeTalk() {
        for (const char* guid : {"e1", "e2", "e3"}) recordEpisode(guid, "café-talk");
        store.searchIndex().indexTranscript("e1", "café-talk", "Title e1", "old index");
        writeFile(showFolder / "e1.md", "# Episode one\n");
        writeFile(showFolder / "e1.srt", kSRT);
        writeFile(showFolder / "e1.txt", "Hello there\nGeneral talk\n");
        writeFile(showFolder / "e2.md", kMarkdown);
        writeFile(showFolder / "e2.srt", "");
        writeFile(showFolder / "e2.vtt", "WEBVTT\n\n");
        writeFile(mediaDir / "cafe-talk/e1.mp3", "audio");
    }

    // "cafe-talk" is followed too and shares the folder "cafe-talk".
    void seedNeighbour() {
        recordEpisode("n1", "cafe-talk");
        writeFile(showFolder / "n1.md", "# Neighbour\n");
        writeFile(showFolder / "n1.srt", kSRT);
        writeFile(showFolder / "n1.okf.md", "okf");
        writeFile(mediaDir / "cafe-talk/n1.mp3", "neighbour audio");
    }

    void expectNeighbourIntact() {
        EXPECT_EQ(readFile(showFolder / "n1.md"), "# Neighbour\n");
        EXPECT_EQ(readFile(showFolder / "n1.srt"), kSRT);
        EXPECT_EQ(readFile(showFolder / "n1.okf.md"), "okf");
        EXPECT_EQ(readFile(mediaDir / "cafe-talk/n1.mp3"), "neighbour audio");
        EXPECT_EQ(store.episodes().episodes("cafe-talk").size(), 1u);
    }

    void expectCafeTalkFilesGone() {
        for (const char* name : {"e1.md", "e1.srt", "e1.txt", "e2.md", "e2.srt", "e2.vtt"}) {
            EXPECT_FALSE(fs::exists(showFolder / name)) << name;
        }
        EXPECT_FALSE(fs::exists(mediaDir / "cafe-talk/e1.mp3"));
    }

    std::set<std::string> originalsInTrash(const std::string& id) {
        std::set<std::string> originals;
        for (const TrashFile& file : TrashJSON::decodeFiles(trash.fetchRow(id)->filesJSON)) {
            originals.insert(file.original);
        }
        return originals;
    }

    const fs::path mediaDir = dir / "data/media";
    const fs::path trashDir = dir / "data/trash";
    const fs::path outputRoot = dir / "transcripts";
    const fs::path showFolder = outputRoot / "cafe-talk";
    const fs::path watchlistURL = dir / "watchlist.yaml";
    TrashStore trash;
};

TEST_F(ShowDeletionTest, DeletingToTheTrashAndRestoringBringsTheShowBack) {
    follow({"café-talk", "other"});
    seedCafeTalk();

    const auto id = ShowDeletion::deleteShowToTrash("café-talk", store, trash, watchlistURL, outputRoot, mediaDir);
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(store.episodes().episodes("café-talk").empty());
    EXPECT_TRUE(store.searchIndex().searchTranscripts("index", 5).empty());
    EXPECT_EQ(followedSlugs(), (std::vector<std::string>{"other"}));
    EXPECT_FALSE(fs::exists(showFolder));
    EXPECT_FALSE(fs::exists(mediaDir / "cafe-talk"));
    const auto items = trash.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, TrashItem::Kind::show);
    EXPECT_EQ(items[0].guid, "café-talk");
    EXPECT_EQ(items[0].title, "Title of café-talk");
    EXPECT_EQ(items[0].fileCount, 6);  // e1 .md .srt .txt, e2 .md .srt .vtt
    const TrashShowPayload payload = TrashJSON::decodeShowPayload(trash.fetchRow(*id)->payloadJSON);
    EXPECT_EQ(payload.episodes.size(), 3u);
    EXPECT_EQ(payload.plainTextByGuid,
              (std::map<std::string, std::string>{{"e1", TranscriptFormat::srtToPlainText(kSRT)},
                                                  {"e2", TranscriptFormat::txtFromMarkdown(kMarkdown)}}));
    EXPECT_TRUE(logged("ShowDeletion: deleted show to trash", "Privacy"));

    follow({"other", "third"});  // another writer changed the file meanwhile
    ASSERT_TRUE(trash.restore(*id, watchlistURL).has_value());
    EXPECT_EQ(followedSlugs(), (std::vector<std::string>{"other", "third", "café-talk"}));
    EXPECT_EQ(Watchlist::load(watchlistURL).shows.back(), show("café-talk"));
    EXPECT_EQ(store.episodes().episodes("café-talk").size(), 3u);
    EXPECT_EQ(readFile(showFolder / "e1.md"), "# Episode one\n");
    EXPECT_EQ(readFile(showFolder / "e1.srt"), kSRT);
    EXPECT_EQ(readFile(showFolder / "e2.md"), kMarkdown);
    EXPECT_TRUE(fs::exists(showFolder / "e1.txt"));
    EXPECT_TRUE(fs::exists(showFolder / "e2.vtt"));
    EXPECT_EQ(store.searchIndex().searchTranscripts("General", 5).size(), 1u);
    EXPECT_EQ(store.searchIndex().searchTranscripts("Spoken", 5).size(), 1u);
    EXPECT_EQ(trash.count(), 0);
}

TEST_F(ShowDeletionTest, AnUnfollowedShowIsDeletedWithoutATrashItem) {
    follow({"other"});
    seedCafeTalk();
    LogStore::shared().clear();
    EXPECT_FALSE(ShowDeletion::deleteShowToTrash("café-talk", store, trash, watchlistURL, outputRoot, mediaDir)
                     .has_value());
    EXPECT_TRUE(store.episodes().episodes("café-talk").empty());
    EXPECT_FALSE(fs::exists(showFolder));
    EXPECT_EQ(trash.count(), 0);
    EXPECT_EQ(followedSlugs(), (std::vector<std::string>{"other"}));
    EXPECT_TRUE(logged("ShowDeletion: deleted show", "Privacy"));
}

TEST_F(ShowDeletionTest, FullDeletionWithoutFoldersAndOfASlugWithoutLetters) {
    follow({"!!!", "other"});
    recordEpisode("x", "!!!");
    writeFile(outputRoot / "show/x.md", "x");
    writeFile(outputRoot / "other/y.md", "y");
    LogStore::shared().clear();
    ShowDeletion::deleteShowFully("!!!", store, watchlistURL, outputRoot, mediaDir);
    EXPECT_FALSE(fs::exists(outputRoot / "show"));
    EXPECT_TRUE(fs::exists(outputRoot / "other/y.md"));
    EXPECT_EQ(followedSlugs(), (std::vector<std::string>{"other"}));
    EXPECT_FALSE(logged("ShowDeletion: failed to remove dir", "Privacy"));
}

TEST_F(ShowDeletionTest, DeletingAShowToTheTrashLeavesTheFilesOfAShowSharingItsFolder) {
    follow({"café-talk", "cafe-talk"});
    seedCafeTalk();
    seedNeighbour();

    const auto id = ShowDeletion::deleteShowToTrash("café-talk", store, trash, watchlistURL, outputRoot, mediaDir);
    ASSERT_TRUE(id.has_value());
    expectNeighbourIntact();
    expectCafeTalkFilesGone();
    EXPECT_EQ(followedSlugs(), (std::vector<std::string>{"cafe-talk"}));
    const std::string folder = showFolder.string() + "/";
    EXPECT_EQ(originalsInTrash(*id), (std::set<std::string>{folder + "e1.md", folder + "e1.srt", folder + "e1.txt",
                                                             folder + "e2.md", folder + "e2.srt", folder + "e2.vtt"}));

    // The last show of the folder takes the emptied folders with it.
    ShowDeletion::deleteShowFully("cafe-talk", store, watchlistURL, outputRoot, mediaDir);
    EXPECT_FALSE(fs::exists(showFolder));
    EXPECT_FALSE(fs::exists(mediaDir / "cafe-talk"));
    EXPECT_TRUE(followedSlugs().empty());
}

TEST_F(ShowDeletionTest, DeletingAShowFullyLeavesTheFilesOfAShowSharingItsFolder) {
    follow({"café-talk", "cafe-talk"});
    seedCafeTalk();
    seedNeighbour();
    writeFile(showFolder / "notes.md", "written by hand");

    ShowDeletion::deleteShowFully("café-talk", store, watchlistURL, outputRoot, mediaDir);
    expectNeighbourIntact();
    expectCafeTalkFilesGone();
    EXPECT_EQ(followedSlugs(), (std::vector<std::string>{"cafe-talk"}));

    const auto id = ShowDeletion::deleteShowToTrash("cafe-talk", store, trash, watchlistURL, outputRoot, mediaDir);
    ASSERT_TRUE(id.has_value());
    const std::string folder = showFolder.string() + "/";
    EXPECT_EQ(originalsInTrash(*id), (std::set<std::string>{folder + "n1.md", folder + "n1.srt", folder + "n1.okf.md"}));
    EXPECT_FALSE(fs::exists(mediaDir / "cafe-talk"));
    // A file no episode owns keeps the folder.
    EXPECT_EQ(readFile(showFolder / "notes.md"), "written by hand");
}

}  // namespace
