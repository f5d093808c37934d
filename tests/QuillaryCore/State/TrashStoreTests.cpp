#include "QuillaryCore/State/TrashStore.hpp"

#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using platform::sqlite::Value;
using statetest::logged;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNow = "2024-06-01T12:00:00+00:00";

class TrashTest : public statetest::StateStoreTest {
protected:
    TrashTest() : trash(store, trashDir, LibraryFileGuard(mediaDir, trashDir, outputRoot)) {}

    Episode doneEpisode(const std::string& guid) {
        Episode episode = makeEpisode(guid);
        episode.statusText = "done";
        episode.transcriptPath = (outputRoot / "show-a" / (guid + ".md")).string();
        episode.mp3Path = (mediaDir / "show-a" / (guid + ".mp3")).string();
        store.episodes().upsert(episode);
        writeFile(*episode.transcriptPath, "# " + guid + "\n");
        writeFile(*episode.mp3Path, "audio");
        return episode;
    }

    // Deleting a transcript as the library screen does: trash, then skip.
    std::string trashTranscript(const Episode& episode, std::vector<fs::path> files = {}) {
        if (files.empty()) files = {*episode.transcriptPath};
        const std::string id =
            trash.putTranscript(episode, files, episode.statusText, "plain words", episode.mp3Path, 6, kNow);
        store.episodes().clearTranscriptAndSkip(episode.guid);
        return id;
    }

    std::int64_t pendingMedia() { return count("SELECT COUNT(*) AS n FROM trash_pending_media"); }

    const fs::path mediaDir = dir / "data/media";
    const fs::path trashDir = dir / "data/trash";
    const fs::path outputRoot = dir / "out";
    TrashStore trash;
};

TEST_F(TrashTest, PuttingMovesExistingFilesAndSchedulesTheMedia) {
    const Episode episode = doneEpisode("e1");
    const fs::path srt = outputRoot / "show-a/e1.srt";
    writeFile(srt, "1\n00:00:00,000 --> 00:00:01,000\nhi\n");
    writeFile(outputRoot / "elsewhere/e1.md", "same name, other folder");
    const std::string id = trash.putTranscript(
        episode, {*episode.transcriptPath, outputRoot / "show-a/missing.txt", srt, outputRoot / "elsewhere/e1.md"},
        "done", "plain", episode.mp3Path, 6, kNow);

    EXPECT_EQ(id.size(), 36u);
    EXPECT_FALSE(fs::exists(*episode.transcriptPath));
    EXPECT_TRUE(fs::exists(trashDir / id / "e1.md"));
    EXPECT_TRUE(fs::exists(trashDir / id / "e1.srt"));
    const auto files = TrashJSON::decodeFiles(trash.fetchRow(id)->filesJSON);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].original, (outputRoot / "elsewhere/e1.md").string());
    EXPECT_EQ(files[2].stored.size(), 8u + 1u + 5u);  // "ABCDEF12-e1.md"
    EXPECT_TRUE(fs::exists(*episode.mp3Path));        // waits for its window
    EXPECT_EQ(row("SELECT media_path, ready_at FROM trash_pending_media WHERE guid = 'e1'")->text("ready_at"),
              "2024-06-01T12:00:06+00:00");
    EXPECT_EQ(trash.items(), (std::vector<TrashItem>{{id, TrashItem::Kind::transcript, "e1", "show-a", "Title e1", kNow, 3}}));
    EXPECT_EQ(trash.count(), 1);
}

TEST_F(TrashTest, NothingToMoveMeansNoFolder) {
    Episode episode = makeEpisode("e2");
    store.episodes().upsert(episode);
    LogStore::shared().clear();
    const std::string id = trash.putTranscript(episode, {outputRoot / "gone.md"}, "done", "", std::nullopt, 6, kNow);
    EXPECT_EQ(trash.fetchRow(id)->filesJSON, "[]");
    EXPECT_FALSE(fs::exists(trashDir / id));
    EXPECT_EQ(pendingMedia(), 0);
    EXPECT_EQ(statetest::lastLogLine("Trash: put transcript")->context.back(), (std::pair<std::string, std::string>{"files", "0"}));
}

TEST_F(TrashTest, AFileOutsideTheLibraryFoldersIsNeverMovedIn) {
    const fs::path outside = dir / "home/notes.md";
    writeFile(outside, "mine");
    Episode episode = makeEpisode("e3");
    store.episodes().upsert(episode);
    const std::string id = trash.putTranscript(episode, {outside}, "done", "", std::nullopt, 6, kNow);
    EXPECT_EQ(readFile(outside), "mine");
    EXPECT_EQ(trash.items().front().fileCount, 0);
    EXPECT_TRUE(logged("Refused to touch a file outside the library folders", "Trash"));
    EXPECT_FALSE(fs::exists(trashDir / id));
}

TEST_F(TrashTest, ListingOrderKindsAndBrokenFileLists) {
    sql("INSERT INTO trash_items (id, kind, deleted_at) VALUES ('A', 'show', '2024-01-02T00:00:00+00:00')");
    sql("INSERT INTO trash_items (id, kind, files_json, deleted_at) VALUES ('B', 'weird', 'not json', "
        "'2024-01-03T00:00:00+00:00')");
    sql("INSERT INTO trash_items (id, kind, deleted_at) VALUES ('C', 'transcript', '2024-01-01T00:00:00+00:00')");
    const auto items = trash.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, "B");
    EXPECT_EQ(items[0].kind, TrashItem::Kind::transcript);
    EXPECT_EQ(items[0].fileCount, 0);
    EXPECT_EQ(items[1].kind, TrashItem::Kind::show);
    EXPECT_EQ(items[2].id, "C");
}

TEST_F(TrashTest, SchedulingTwiceKeepsTheLatest) {
    trash.schedulePendingMedia("g", "/a.mp3", "2024-01-01T00:00:00+00:00");
    trash.schedulePendingMedia("g", "/b.mp3", "2024-01-02T00:00:00+00:00");
    EXPECT_EQ(pendingMedia(), 1);
    EXPECT_EQ(trash.pendingMediaPath("g"), "/b.mp3");
}

TEST(TrashJSON, TranscriptPayloadWithoutPath) {
    const std::string text = TrashJSON::encode(TrashTranscriptPayload{std::nullopt, "done", ""});
    EXPECT_EQ(text, R"({"priorStatus":"done","plainText":""})");
    EXPECT_EQ(TrashJSON::decodeTranscriptPayload(text), (TrashTranscriptPayload{std::nullopt, "done", ""}));
    EXPECT_EQ(TrashJSON::decodeTranscriptPayload(R"({"transcriptPath":null,"priorStatus":"done","plainText":"x"})")
                  .transcriptPath,
              std::nullopt);
    EXPECT_THROW(TrashJSON::decodeTranscriptPayload(R"({"priorStatus":"done"})"), TrashError);
    EXPECT_EQ(TrashJSON::decodeFiles(R"([{"original":"\/a\/b.md","stored":"b.md"}])"),
              (std::vector<TrashFile>{{"/a/b.md", "b.md"}}));
}

TEST_F(TrashTest, RestoringATranscriptPutsEverythingBack) {
    const Episode episode = doneEpisode("e4");
    const fs::path srt = outputRoot / "show-a/e4.srt";
    writeFile(srt, "subtitles");
    const std::string id = trashTranscript(episode, {*episode.transcriptPath, srt});
    fs::remove(trashDir / id / "e4.srt");  // a stored file that went missing
    LogStore::shared().clear();
    fs::remove_all(outputRoot / "show-a");  // the parent folder is created again

    const auto restored = trash.restore(id, dir / "watchlist.yaml");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->fileCount, 2);
    EXPECT_EQ(readFile(*episode.transcriptPath), "# e4\n");
    const Episode back = *store.episodes().episode("e4");
    EXPECT_EQ(back.statusText, "done");
    EXPECT_EQ(back.transcriptPath, episode.transcriptPath);
    EXPECT_EQ(back.mp3Path, episode.mp3Path);
    EXPECT_TRUE(fs::exists(*episode.mp3Path));
    EXPECT_EQ(pendingMedia(), 0);
    EXPECT_EQ(store.searchIndex().searchTranscripts("plain", 5).size(), 1u);
    EXPECT_EQ(trash.count(), 0);
    EXPECT_FALSE(fs::exists(trashDir / id));
    EXPECT_TRUE(logged("Trash: restore", "Trash"));

    LogStore::shared().clear();
    EXPECT_FALSE(trash.restore("NO-SUCH-ID", dir / "watchlist.yaml").has_value());
    EXPECT_TRUE(LogStore::shared().snapshot().empty());
}

TEST_F(TrashTest, RestoringNeverDestroysANewerFileAtTheOriginalPlace) {
    const Episode episode = doneEpisode("e5");
    const std::string id = trashTranscript(episode);
    writeFile(*episode.transcriptPath, "re-transcribed since");

    ASSERT_TRUE(trash.restore(id, dir / "watchlist.yaml").has_value());
    EXPECT_EQ(readFile(*episode.transcriptPath), "re-transcribed since");
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(outputRoot / "show-a")) {
        if (entry.path() != *episode.transcriptPath) beside.push_back(readFile(entry.path()));
    }
    EXPECT_EQ(beside, (std::vector<std::string>{"# e5\n"}));
    EXPECT_TRUE(logged("Trash: kept the newer file; restored the copy beside it", "Trash"));
}

TEST_F(TrashTest, ARecordPointingOutsideIsNotRestored) {
    const Episode episode = doneEpisode("e6");
    const std::string id = trashTranscript(episode);
    const std::string tampered = TrashJSON::encode(std::vector<TrashFile>{{(dir / "home/.profile").string(), "e6.md"}});
    sql("UPDATE trash_items SET files_json = ? WHERE id = ?", {Value(tampered), Value(id)});

    EXPECT_THROW(trash.restore(id, dir / "watchlist.yaml"), TrashError);
    EXPECT_FALSE(fs::exists(dir / "home/.profile"));
    EXPECT_TRUE(fs::exists(trashDir / id / "e6.md"));
    EXPECT_EQ(trash.count(), 1);
    EXPECT_EQ(store.episodes().episode("e6")->statusText, "skipped");
}

TEST_F(TrashTest, DeletingNowTakesTheWaitingMediaAtOnce) {
    const Episode episode = doneEpisode("e7");
    const std::string id = trashTranscript(episode);
    trash.deleteNow(id);
    EXPECT_FALSE(fs::exists(trashDir / id));
    EXPECT_FALSE(fs::exists(*episode.mp3Path));
    EXPECT_FALSE(store.episodes().episode("e7")->mp3Path.has_value());
    EXPECT_EQ(pendingMedia(), 0);
    EXPECT_EQ(trash.count(), 0);
    EXPECT_NO_THROW(trash.deleteNow(id));
}

TEST_F(TrashTest, WaitingMediaOutsideTheMediaFolderIsKept) {
    // An imported file is used where it lies; its episode row names it.
    const fs::path imported = dir / "home/Music/talk.mp3";
    writeFile(imported, "the user's own file");
    Episode episode = doneEpisode("e8");
    episode.mp3Path = imported.string();
    store.episodes().upsert(episode);
    const std::string id = trashTranscript(episode);

    trash.deleteNow(id);
    EXPECT_EQ(readFile(imported), "the user's own file");
    EXPECT_EQ(store.episodes().episode("e8")->mp3Path, imported.string());
    EXPECT_EQ(pendingMedia(), 0);
    EXPECT_TRUE(logged("Refused to touch a file outside the library folders", "Trash"));
}

TEST_F(TrashTest, PurgeByAgeKeepsTheItemExactlyAtTheCutoff) {
    sql("INSERT INTO trash_items (id, kind, deleted_at) VALUES ('OLD', 'transcript', '2024-05-01T11:59:59+00:00')");
    sql("INSERT INTO trash_items (id, kind, deleted_at) VALUES ('EDGE', 'transcript', '2024-05-02T12:00:00+00:00')");
    writeFile(trashDir / "OLD/x.md", "x");
    sql("INSERT INTO trash_items (id, kind, deleted_at) VALUES ('../../escape', 'transcript', '2000-01-01T00:00:00+00:00')");
    writeFile(dir / "escape/keep.txt", "keep");

    EXPECT_EQ(trash.purge(30, kNow), 2);
    EXPECT_FALSE(fs::exists(trashDir / "OLD"));
    EXPECT_EQ(trash.count(), 1);
    EXPECT_EQ(trash.items().front().id, "EDGE");
    EXPECT_EQ(readFile(dir / "escape/keep.txt"), "keep");
}

TEST_F(TrashTest, FinalizingDueMedia) {
    writeFile(mediaDir / "show-a/due.mp3", "a");
    for (const char* guid : {"due", "gone", "later", "outside"}) {
        Episode episode = makeEpisode(guid);
        episode.mp3Path = (mediaDir / "show-a" / (std::string(guid) + ".mp3")).string();
        store.episodes().upsert(episode);
    }
    writeFile(dir / "elsewhere.mp3", "b");
    trash.schedulePendingMedia("due", (mediaDir / "show-a/due.mp3").string(), kNow);
    trash.schedulePendingMedia("gone", (mediaDir / "show-a/gone.mp3").string(), "2024-06-01T11:00:00+00:00");
    trash.schedulePendingMedia("later", (mediaDir / "show-a/later.mp3").string(), "2024-06-01T12:00:01+00:00");
    trash.schedulePendingMedia("outside", (dir / "elsewhere.mp3").string(), kNow);

    EXPECT_EQ(trash.finalizePendingMedia(kNow), 3);
    EXPECT_FALSE(fs::exists(mediaDir / "show-a/due.mp3"));
    EXPECT_FALSE(store.episodes().episode("due")->mp3Path.has_value());
    EXPECT_FALSE(store.episodes().episode("gone")->mp3Path.has_value());
    EXPECT_TRUE(store.episodes().episode("later")->mp3Path.has_value());
    EXPECT_TRUE(fs::exists(dir / "elsewhere.mp3"));
    EXPECT_TRUE(store.episodes().episode("outside")->mp3Path.has_value());
    EXPECT_EQ(pendingMedia(), 1);
}

}  // namespace
