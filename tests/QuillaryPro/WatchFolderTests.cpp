#include "QuillaryPro/WatchFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Ingest/LocalIngestService.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::pro {
namespace {

namespace fs = std::filesystem;

void append(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

std::vector<Episode> localEpisodes(StateStore& store) {
    return store.episodes().episodes(std::string(LocalIngestService::localFilesBucketSlug));
}

// A watch root, a library database and a bus of the test's own.
class WatchFolderTest : public ::testing::Test {
protected:
    WatchFolderTest() : store(folder / "state.sqlite", true) { fs::create_directories(root); }

    Settings settings(const std::string& post) const {
        Settings settings;
        settings.watchFolderEnabled = true;
        settings.watchFolderRoot = root.string();
        settings.watchFolderPost = post;
        return settings;
    }

    // What the queue does for a local episode in the end: done, and the news on the bus.
    std::function<void()> transcribingDrain() {
        return [this] {
            ++drains;
            for (const Episode& episode : localEpisodes(store)) {
                if (episode.status() != EpisodeStatus::pending) continue;
                if (std::optional<Event> done = store.episodes().setStatus(episode.guid, EpisodeStatus::done)) bus.emit(*done);
            }
        };
    }

    testsupport::TempDir folder;
    fs::path root = folder / "to-be-transcribed";
    StateStore store;
    EventBus bus;
    std::atomic<int> drains = 0;
    static void noWait(std::stop_token) {}
};

TEST_F(WatchFolderTest, AFileCopiedInTwoWritesIsTranscribedOnceAndMovedAside) {
    fs::create_directories(root / "Lectures" / "Transcribed");
    testsupport::writeFile(root / "Lectures" / "Transcribed" / "talk.mp3", "an earlier talk");
    const fs::path file = root / "Lectures" / "talk.mp3";
    std::atomic<bool> secondWriteDone = false;
    // The second half arrives while the watcher takes its first sample.
    auto wait = [&](std::stop_token) {
        if (!secondWriteDone.exchange(true)) append(file, " second half");
    };
    EventStream registered = bus.subscribe(EventMatcher::exact(std::string(WatchFolder::localEpisodeRegisteredEvent)));
    WatchFolder watch(store, settings("move"), bus, transcribingDrain(), wait);
    watch.start();
    ASSERT_TRUE(watch.isWatching());

    append(file, "first half");
    std::optional<Event> event = registered.next();
    ASSERT_TRUE(event);
    // Waiting for the files in hand and the listener's last news.
    watch.stop();

    EXPECT_EQ(event->showSlug, "lectures");
    ASSERT_TRUE(event->guid);
    EXPECT_TRUE(LocalIngestService::isOneOffGuid(*event->guid));
    EXPECT_EQ(event->payload.at("path"), JSONValue(file.string()));
    std::vector<Episode> episodes = localEpisodes(store);
    ASSERT_EQ(episodes.size(), 1u);
    EXPECT_EQ(episodes[0].guid, *event->guid);
    EXPECT_EQ(episodes[0].status(), EpisodeStatus::done);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testsupport::readFile(root / "Lectures" / "Transcribed" / "talk (1).mp3"), "first half second half");
    EXPECT_EQ(testsupport::readFile(root / "Lectures" / "Transcribed" / "talk.mp3"), "an earlier talk");

    // The moved file is not taken in again under its new path.
    WatchFolder again(store, settings("move"), bus, transcribingDrain(), noWait);
    again.scanNow();
    EXPECT_EQ(localEpisodes(store).size(), 1u);
}

TEST_F(WatchFolderTest, DeleteMovesTheTranscribedFileToTheUsersTrash) {
    const fs::path file = root / "memo.m4a";
    testsupport::writeFile(file, "memo");
    WatchFolder watch(store, settings("delete"), bus, transcribingDrain(), noWait);
    watch.start();
    watch.scanNow();
    watch.stop();

    const fs::path trash = platform::xdg::dataHome() / "Trash";
    ASSERT_EQ(trash, fs::path(std::getenv("XDG_DATA_HOME")) / "Trash") << "the trash must lie in the test's home";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testsupport::readFile(trash / "files" / "memo.m4a"), "memo");
    const std::string info = testsupport::readFile(trash / "info" / "memo.m4a.trashinfo");
    EXPECT_NE(info.find("Path=" + platform::files::UserTrash::escapedPath(file) + "\n"), std::string::npos);
}

TEST_F(WatchFolderTest, EveryReportIsRegisteredAnnouncedAndDrained) {
    testsupport::LogLines log;
    EventStream registered = bus.subscribe(EventMatcher::exact(std::string(WatchFolder::localEpisodeRegisteredEvent)));
    WatchFolder watch(store, settings("keep"), bus, [this] { ++drains; }, noWait);
    testsupport::writeFile(root / "LOUD.MP3", "a");
    testsupport::writeFile(root / "notes.txt", "b");

    watch.handleNewWatchedFile(root / "LOUD.MP3", root);
    watch.handleNewWatchedFile(root / "LOUD.MP3", root);
    watch.handleNewWatchedFile(root / "notes.txt", root);

    auto lines = log.with("Automation", "AutomationRunner: watch registered pending local episode");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(testsupport::LogLines::value(lines[0], "new"), "true");
    EXPECT_EQ(testsupport::LogLines::value(lines[1], "new"), "false");
    EXPECT_EQ(testsupport::LogLines::value(lines[1], "file"), "LOUD.MP3");
    EXPECT_EQ(drains, 2);
    for (int copy = 0; copy < 2; ++copy) {
        std::optional<Event> event = registered.tryNext();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->showSlug, "local-files");
    }
    EXPECT_FALSE(registered.tryNext());
    EXPECT_EQ(localEpisodes(store).size(), 1u);
}

TEST_F(WatchFolderTest, KeepLeavesTheFileAndListensForNothing) {
    testsupport::writeFile(root / "talk.mp3", "a");
    WatchFolder watch(store, settings("keep"), bus, transcribingDrain(), noWait);
    watch.start();
    EXPECT_EQ(bus.streamCount(), 0u);
    watch.scanNow();
    ASSERT_EQ(localEpisodes(store).size(), 1u);
    watch.handleEpisodeTranscribed(localEpisodes(store)[0].guid);
    EXPECT_TRUE(fs::exists(root / "talk.mp3"));
}

TEST_F(WatchFolderTest, FinishedEpisodesItNeverRecordedChangeNothing) {
    testsupport::writeFile(root / "talk.mp3", "a");
    WatchFolder watch(store, settings("move"), bus, [] {}, noWait);
    watch.start();
    watch.handleNewWatchedFile(root / "talk.mp3", root);
    watch.handleEpisodeTranscribed(std::nullopt);
    watch.handleEpisodeTranscribed("local:0000000000000000");
    EXPECT_TRUE(fs::exists(root / "talk.mp3"));
    // The recorded one moves once; a second report finds no entry.
    watch.handleEpisodeTranscribed(localEpisodes(store)[0].guid);
    watch.handleEpisodeTranscribed(localEpisodes(store)[0].guid);
    EXPECT_TRUE(fs::exists(root / "Transcribed" / "talk.mp3"));
}

TEST_F(WatchFolderTest, AMissingRootIsReportedOnceAndTheListenerStillRuns) {
    fs::remove_all(root);
    testsupport::LogLines log;
    WatchFolder watch(store, settings("delete"), bus, [] {}, noWait);
    watch.start();
    watch.start();
    EXPECT_FALSE(watch.isWatching());
    EXPECT_EQ(log.with("Automation", "AutomationRunner: watch root does not exist, watcher not started").size(), 1u);
    EXPECT_EQ(bus.streamCount(), 1u);
    watch.stop();
    EXPECT_EQ(bus.streamCount(), 0u);
}

TEST_F(WatchFolderTest, AFileIsTakenOnceTwoSamplesAgree) {
    const fs::path file = root / "talk.mp3";
    testsupport::writeFile(file, "a");
    int waits = 0;
    auto counting = [&](std::stop_token) { ++waits; };
    auto growing = [&](std::stop_token) {
        ++waits;
        append(file, "more");
    };
    EXPECT_TRUE(WatchFolder(store, settings("keep"), bus, {}, counting).waitForFileToStabilize(file, 5));
    EXPECT_EQ(waits, 1);
    waits = 0;
    EXPECT_FALSE(WatchFolder(store, settings("keep"), bus, {}, growing).waitForFileToStabilize(file, 5));
    EXPECT_EQ(waits, 5);
    waits = 0;
    EXPECT_FALSE(WatchFolder(store, settings("keep"), bus, {}, counting).waitForFileToStabilize(file, 0));
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(WatchFolder(store, settings("keep"), bus, {}, counting).waitForFileToStabilize(root / "gone.mp3", 5));

    testsupport::LogLines log;
    WatchFolder(store, settings("keep"), bus, {}, growing).handleNewWatchedFile(file, root);
    EXPECT_EQ(log.with("Automation", "AutomationRunner: watch file did not stabilize in time — skipping this event").size(), 1u);
    EXPECT_TRUE(localEpisodes(store).empty());
}

TEST(WatchFolderNames, TranscribedFoldersBelowTheRootAreSkipped) {
    struct Case {
        const char* file;
        bool inside;
    };
    const Case cases[] = {
        {"/w/talk.mp3", false},
        {"/w/Transcribed/talk.mp3", true},
        {"/w/Lectures/Transcribed/talk.mp3", true},
        {"/w/Lectures/Transcribed/deeper/talk.mp3", true},
        {"/w/transcribed/talk.mp3", false},
        {"/w/Transcribed.mp3", false},
        {"/w/Lectures/Transcribed", false},
        {"/Transcribed/w/talk.mp3", false},
        {"/elsewhere/Transcribed/talk.mp3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WatchFolder::isInsideTranscribedFolder(c.file, "/w"), c.inside) << c.file;
    }
}

TEST(WatchFolderNames, TakenNamesCountUpInParentheses) {
    EXPECT_EQ(WatchFolder::transcribedCandidateName("/w/talk.mp3", 0), "talk.mp3");
    EXPECT_EQ(WatchFolder::transcribedCandidateName("/w/talk.mp3", 1), "talk (1).mp3");
    EXPECT_EQ(WatchFolder::transcribedCandidateName("/w/talk.mp3", 2), "talk (2).mp3");
    EXPECT_EQ(WatchFolder::transcribedCandidateName("/w/talk.final.mp3", 1), "talk.final (1).mp3");
    EXPECT_EQ(WatchFolder::transcribedCandidateName("/w/talk", 1), "talk (1)");
}

}  // namespace
}  // namespace quillary::pro
