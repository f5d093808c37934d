#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace platform::sqlite;
using quillary::Episode;
using statetest::StateStoreTest;

namespace {

constexpr const char* kNow = "2024-06-30T12:00:00+00:00";

class MaintenanceTest : public StateStoreTest {
protected:
    void add(const std::string& guid, const std::string& show, const std::string& status,
             std::optional<std::string> completedAt, std::optional<std::string> mp3Path = "/m.mp3") {
        Episode episode = makeEpisode(guid, show);
        episode.statusText = status;
        episode.completedAt = std::move(completedAt);
        episode.mp3Path = std::move(mp3Path);
        store.episodes().upsert(episode);
    }

    std::vector<std::string> candidates(const std::map<std::string, std::int64_t>& overrides, std::int64_t days,
                                        bool deleteAfter) {
        std::vector<std::string> guids;
        for (const auto& candidate : store.episodes().mp3RetentionCandidates(overrides, days, deleteAfter, kNow)) {
            guids.push_back(candidate.guid);
        }
        std::sort(guids.begin(), guids.end());
        return guids;
    }
};

using Guids = std::vector<std::string>;

}  // namespace

TEST_F(MaintenanceTest, DeleteAfterTranscribeTakesEveryDoneEpisodeWithMedia) {
    add("done", "s", "done", std::nullopt);
    add("pending", "s", "pending", std::nullopt);
    add("nomedia", "s", "done", std::nullopt, "");
    EXPECT_EQ(candidates({}, 0, true), Guids{"done"});
    auto found = store.episodes().mp3RetentionCandidates({}, 0, true, kNow);
    EXPECT_EQ(found.front(), (quillary::Mp3RetentionCandidate{"done", "s", "done", std::nullopt, "/m.mp3"}));
}

TEST_F(MaintenanceTest, ShowOverridesFollowTheRetentionTable) {
    add("old-a", "a", "done", "2024-05-01T12:00:00+00:00");  // 60 days
    add("old-keep", "keep", "done", "2024-05-01T12:00:00+00:00");
    add("old-neg", "neg", "done", "2024-05-01T12:00:00+00:00");
    add("recent-pos", "pos", "done", "2024-06-25T12:00:00+00:00");  // 5 days
    const std::map<std::string, std::int64_t> overrides{{"keep", 0}, {"neg", -1}, {"pos", 3}};
    EXPECT_EQ(candidates(overrides, 0, true), (Guids{"old-a", "old-neg", "recent-pos"}));
    EXPECT_EQ(candidates(overrides, 30, false), (Guids{"old-a", "old-neg", "recent-pos"}));
    EXPECT_EQ(candidates(overrides, 0, false), (Guids{"recent-pos"}));
    EXPECT_EQ(candidates(overrides, 90, false), (Guids{"recent-pos"}));
}

TEST_F(MaintenanceTest, RetentionDaysAreComparedAsFractions) {
    add("just-under", "s", "done", "2024-05-31T14:24:00+00:00");  // 29.9 days
    add("exactly", "s", "done", "2024-05-31T12:00:00+00:00");     // 30 days
    add("fractional", "s", "done", "2024-05-01T12:00:00.250Z");
    add("future", "s", "done", "2024-07-30T12:00:00+00:00");
    add("garbled", "s", "done", "last tuesday");
    add("none", "s", "done", std::nullopt);
    EXPECT_EQ(candidates({}, 30, false), (Guids{"exactly", "fractional"}));
    EXPECT_TRUE(store.episodes().mp3RetentionCandidates({}, 30, false, "not a time").empty());
}

TEST_F(MaintenanceTest, TranscriptRetentionCutsOffByText) {
    auto withTranscript = [&](const std::string& guid, std::optional<std::string> completedAt, std::string path) {
        Episode episode = makeEpisode(guid);
        episode.completedAt = std::move(completedAt);
        episode.transcriptPath = std::move(path);
        store.episodes().upsert(episode);
    };
    withTranscript("old", "2024-05-01T00:00:00+00:00", "/old.md");
    withTranscript("same-second", "2024-05-31T12:00:00+00:00", "/same.md");
    withTranscript("recent", "2024-06-29T00:00:00+00:00", "/recent.md");
    withTranscript("empty", "2024-01-01T00:00:00+00:00", "");
    withTranscript("unfinished", std::nullopt, "/u.md");

    auto found = store.episodes().transcriptRetentionCandidates(30, kNow);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"old", "/old.md"}, {"same-second", "/same.md"}}));
    EXPECT_TRUE(store.episodes().transcriptRetentionCandidates(0, kNow).empty());
    EXPECT_TRUE(store.episodes().transcriptRetentionCandidates(30, "garbage").empty());
}

TEST_F(MaintenanceTest, MediaPathQueriesAndSetters) {
    add("has", "s", "pending", std::nullopt, "/has.mp3");
    add("missing-done", "s", "done", std::nullopt, std::nullopt);
    add("missing-empty", "s", "downloaded", std::nullopt, "");
    add("missing-pending", "s", "pending", std::nullopt, std::nullopt);
    EXPECT_EQ(store.episodes().mp3sWithLocalFile(),
              (std::vector<std::pair<std::string, std::string>>{{"has", "/has.mp3"}}));
    auto missing = store.episodes().episodesMissingMp3Path();
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(missing, (std::vector<std::pair<std::string, std::string>>{{"missing-done", "s"}, {"missing-empty", "s"}}));

    store.episodes().setMp3Path("missing-done", "/found.mp3");
    EXPECT_EQ(store.episodes().episode("missing-done")->mp3Path, "/found.mp3");
    store.episodes().clearMp3Path("missing-done");
    EXPECT_FALSE(store.episodes().episode("missing-done")->mp3Path);
    sql("UPDATE episodes SET transcript_path = '/t.md' WHERE guid = 'has'");
    store.episodes().clearTranscriptPath("has");
    EXPECT_FALSE(store.episodes().episode("has")->transcriptPath);
}

TEST_F(MaintenanceTest, PruneEventsDeletesOlderRowsOnly) {
    sql("INSERT INTO events (ts, type) VALUES ('2024-01-01T00:00:00+00:00', 'a'), ('2024-03-01T00:00:00+00:00', 'b')");
    EXPECT_EQ(store.events().pruneEvents(std::nullopt), 0);
    EXPECT_EQ(store.events().pruneEvents(""), 0);
    EXPECT_EQ(store.events().pruneEvents("2024-02-01T00:00:00.000Z"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 1);
}

TEST_F(MaintenanceTest, TitleAndURLCorrectionsAreTrimmedAndBlankOnesIgnored) {
    store.episodes().upsert(makeEpisode("g"));
    store.episodes().updateEpisodeTitle("g", "  A better title \n");
    EXPECT_EQ(store.episodes().episode("g")->title, "A better title");
    store.episodes().updateEpisodeTitle("g", " \t\n ");
    EXPECT_EQ(store.episodes().episode("g")->title, "A better title");
    store.episodes().updateEpisodeMediaURL("g", " https://cdn/new.mp4 ");
    EXPECT_EQ(store.episodes().episode("g")->mp3Url, "https://cdn/new.mp4");
    store.episodes().updateEpisodeMediaURL("g", "");
    EXPECT_EQ(store.episodes().episode("g")->mp3Url, "https://cdn/new.mp4");
}
