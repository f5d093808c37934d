#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace platform::sqlite;
using quillary::Episode;
using quillary::StateStore;
using statetest::StateStoreTest;

namespace {

class JobsTest : public StateStoreTest {
protected:
    std::vector<Row> jobs() {
        return store.dbQueue().read([](Connection& db) { return db.query("SELECT * FROM jobs ORDER BY id"); });
    }
};

}  // namespace

TEST_F(JobsTest, ASecondBeginBySameProcessOnlyRefreshesItsJob) {
    store.beginJob("g", 100, StateStore::pipelineJobKind);
    sql("UPDATE jobs SET started_at = '2000-01-01T00:00:00+00:00'");
    store.beginJob("g", 100, StateStore::pipelineJobKind);
    auto rows = jobs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GT(rows[0].text("started_at"), "2000-01-01T00:00:00+00:00");
    EXPECT_EQ(rows[0].text("kind"), "pipeline");
    EXPECT_TRUE(rows[0].isNull("ended_at"));
    EXPECT_TRUE(rows[0].isNull("show_slug"));
}

TEST_F(JobsTest, ABeginByAnotherProcessClosesTheOpenJob) {
    store.beginJob("g", 100, "pipeline");
    store.beginJob("g", 200, "pipeline");
    auto rows = jobs();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].isNull("ended_at"));
    EXPECT_TRUE(rows[1].isNull("ended_at"));
    auto owner = store.dbQueue().read([](Connection& db) { return StateStore::openJobOwner(db, "g"); });
    EXPECT_EQ(owner->pid, 200);
}

TEST_F(JobsTest, HeartbeatAndEnd) {
    store.beginJob("g", 100, "pipeline");
    sql("UPDATE jobs SET started_at = '2000-01-01T00:00:00+00:00'");
    store.heartbeatJob("g", 999);  // not the owner: nothing
    EXPECT_EQ(jobs()[0].text("started_at"), "2000-01-01T00:00:00+00:00");
    store.heartbeatJob("g", 100);
    EXPECT_NE(jobs()[0].text("started_at"), "2000-01-01T00:00:00+00:00");

    store.endJob("g", 100, "first failure");
    EXPECT_FALSE(jobs()[0].isNull("ended_at"));
    EXPECT_FALSE(store.dbQueue().read([](Connection& db) { return StateStore::openJobOwner(db, "g"); }));

    store.beginJob("h", 100, "pipeline");
    sql("UPDATE jobs SET error_text = 'kept' WHERE guid = 'h'");
    store.endJob("h", 100, std::nullopt);
    EXPECT_EQ(jobs()[1].text("error_text"), "kept");
}

TEST_F(StateStoreTest, RequeueGivesACleanSlateButKeepsPriorityAndPaths) {
    Episode episode = makeEpisode("g");
    episode.statusText = "done";
    episode.attempts = 3;
    episode.attemptedAt = "t";
    episode.errorText = "e";
    episode.errorCategory = "c";
    episode.priority = 1000001;
    episode.transcriptPath = "/t.md";
    store.upsert(episode);
    store.upsert(makeEpisode("h"));
    store.requeue({"g", "h", "unknown"});
    store.requeue({});
    auto row = store.episode("g");
    EXPECT_EQ(row->statusText, "pending");
    EXPECT_EQ(row->attempts, 0);
    EXPECT_FALSE(row->attemptedAt);
    EXPECT_FALSE(row->errorText);
    EXPECT_FALSE(row->errorCategory);
    EXPECT_EQ(row->priority, 1000001);
    EXPECT_EQ(row->transcriptPath, "/t.md");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 0);
}

TEST_F(StateStoreTest, AllShowSlugsAreDistinctInBinaryOrder) {
    for (const auto& [guid, show] : std::vector<std::pair<std::string, std::string>>{
             {"1", "beta"}, {"2", "Alpha"}, {"3", "alpha"}, {"4", "beta"}}) {
        store.upsert(makeEpisode(guid, show));
    }
    EXPECT_EQ(store.allShowSlugs(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
}

TEST_F(StateStoreTest, ClearingATranscriptReturnsItsPathAndDropsTheIndexEntry) {
    Episode episode = makeEpisode("g");
    episode.statusText = "done";
    episode.transcriptPath = "/t.md";
    store.upsert(episode);
    store.indexTranscript("g", "show-a", "T", "words");
    EXPECT_EQ(store.clearTranscriptAndMarkDeleted("g"), "/t.md");
    EXPECT_EQ(store.episode("g")->statusText, "deleted");
    EXPECT_FALSE(store.episode("g")->transcriptPath);
    EXPECT_TRUE(store.searchTranscripts("words", 10).empty());

    EXPECT_FALSE(store.clearTranscriptAndSkip("g"));
    EXPECT_EQ(store.episode("g")->statusText, "skipped");
    EXPECT_FALSE(store.clearTranscriptAndSkip("unknown"));

    store.restoreTranscript("g", "/back.md", "done");
    EXPECT_EQ(store.episode("g")->statusText, "done");
    EXPECT_EQ(store.episode("g")->transcriptPath, "/back.md");
    store.restoreTranscript("g", std::nullopt, "done");
    EXPECT_FALSE(store.episode("g")->transcriptPath);
}

TEST_F(StateStoreTest, BulkPersistFillsOnlyEmptyPaths) {
    Episode kept = makeEpisode("kept");
    kept.transcriptPath = "/kept.md";
    Episode empty = makeEpisode("empty");
    empty.transcriptPath = "";
    store.upsert(kept);
    store.upsert(empty);
    store.upsert(makeEpisode("null"));
    EXPECT_EQ(store.bulkPersistTranscriptPaths({}), 0);
    EXPECT_EQ(store.bulkPersistTranscriptPaths(
                  {{"kept", "/new.md"}, {"empty", "/e.md"}, {"null", "/n.md"}, {"unknown", "/u.md"}}),
              2);
    EXPECT_EQ(store.episode("kept")->transcriptPath, "/kept.md");
    EXPECT_EQ(store.episode("empty")->transcriptPath, "/e.md");
    EXPECT_EQ(store.episode("null")->transcriptPath, "/n.md");
    EXPECT_EQ(statetest::lastLogLine("StateStore: persisted resolved transcript paths")->context,
              (quillary::LogContext{{"requested", "4"}, {"written", "2"}}));
}

TEST_F(StateStoreTest, AppendEventStoresNullsForMissingSlugAndGuid) {
    store.appendEvent("run.started", std::nullopt, std::nullopt, "{}");
    auto event = row("SELECT * FROM events");
    EXPECT_TRUE(event->isNull("show_slug"));
    EXPECT_TRUE(event->isNull("guid"));
    EXPECT_EQ(event->text("type"), "run.started");
    EXPECT_EQ(event->text("payload_json"), "{}");
    EXPECT_EQ(event->text("ts").size(), std::string("2024-01-01T00:00:00+00:00").size());
}
