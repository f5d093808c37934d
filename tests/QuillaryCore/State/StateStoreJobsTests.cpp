#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace platform::sqlite;
using quillary::Episode;
using quillary::JobRepository;
using quillary::StateStore;
using statetest::StateStoreTest;

namespace {

class JobsTest : public StateStoreTest {
protected:
    std::vector<Row> jobs() {
        return database.queue().read([](Connection& db) { return db.query("SELECT * FROM jobs ORDER BY id"); });
    }
};

}  // namespace

TEST_F(JobsTest, ASecondBeginBySameProcessOnlyRefreshesItsJob) {
    store.jobs().beginJob("g", 100, JobRepository::pipelineJobKind);
    sql("UPDATE jobs SET started_at = '2000-01-01T00:00:00+00:00'");
    store.jobs().beginJob("g", 100, JobRepository::pipelineJobKind);
    auto rows = jobs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GT(rows[0].text("started_at"), "2000-01-01T00:00:00+00:00");
    EXPECT_EQ(rows[0].text("kind"), "pipeline");
    EXPECT_TRUE(rows[0].isNull("ended_at"));
    EXPECT_TRUE(rows[0].isNull("show_slug"));
}

TEST_F(JobsTest, ABeginByAnotherProcessClosesTheOpenJob) {
    store.jobs().beginJob("g", 100, "pipeline");
    store.jobs().beginJob("g", 200, "pipeline");
    auto rows = jobs();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].isNull("ended_at"));
    EXPECT_TRUE(rows[1].isNull("ended_at"));
    auto owner = database.queue().read([](Connection& db) { return JobRepository::openJobOwner(db, "g"); });
    EXPECT_EQ(owner->pid, 200);
}

TEST_F(JobsTest, HeartbeatAndEnd) {
    store.jobs().beginJob("g", 100, "pipeline");
    sql("UPDATE jobs SET started_at = '2000-01-01T00:00:00+00:00'");
    store.jobs().heartbeatJob("g", 999);  // not the owner: nothing
    EXPECT_EQ(jobs()[0].text("started_at"), "2000-01-01T00:00:00+00:00");
    store.jobs().heartbeatJob("g", 100);
    EXPECT_NE(jobs()[0].text("started_at"), "2000-01-01T00:00:00+00:00");

    store.jobs().endJob("g", 100, "first failure");
    EXPECT_FALSE(jobs()[0].isNull("ended_at"));
    EXPECT_FALSE(database.queue().read([](Connection& db) { return JobRepository::openJobOwner(db, "g"); }));

    store.jobs().beginJob("h", 100, "pipeline");
    sql("UPDATE jobs SET error_text = 'kept' WHERE guid = 'h'");
    store.jobs().endJob("h", 100, std::nullopt);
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
    store.episodes().upsert(episode);
    store.episodes().upsert(makeEpisode("h"));
    store.episodes().requeue({"g", "h", "unknown"});
    store.episodes().requeue({});
    auto row = store.episodes().episode("g");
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
        store.episodes().upsert(makeEpisode(guid, show));
    }
    EXPECT_EQ(store.episodes().allShowSlugs(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
}

TEST_F(StateStoreTest, ClearingATranscriptReturnsItsPathAndDropsTheIndexEntry) {
    Episode episode = makeEpisode("g");
    episode.statusText = "done";
    episode.transcriptPath = "/t.md";
    store.episodes().upsert(episode);
    store.searchIndex().indexTranscript("g", "show-a", "T", "words");
    EXPECT_EQ(store.episodes().clearTranscriptAndMarkDeleted("g"), "/t.md");
    EXPECT_EQ(store.episodes().episode("g")->statusText, "deleted");
    EXPECT_FALSE(store.episodes().episode("g")->transcriptPath);
    EXPECT_TRUE(store.searchIndex().searchTranscripts("words", 10).empty());

    EXPECT_FALSE(store.episodes().clearTranscriptAndSkip("g"));
    EXPECT_EQ(store.episodes().episode("g")->statusText, "skipped");
    EXPECT_FALSE(store.episodes().clearTranscriptAndSkip("unknown"));

    store.episodes().restoreTranscript("g", "/back.md", "done");
    EXPECT_EQ(store.episodes().episode("g")->statusText, "done");
    EXPECT_EQ(store.episodes().episode("g")->transcriptPath, "/back.md");
    store.episodes().restoreTranscript("g", std::nullopt, "done");
    EXPECT_FALSE(store.episodes().episode("g")->transcriptPath);
}

TEST_F(StateStoreTest, BulkPersistFillsOnlyEmptyPaths) {
    Episode kept = makeEpisode("kept");
    kept.transcriptPath = "/kept.md";
    Episode empty = makeEpisode("empty");
    empty.transcriptPath = "";
    store.episodes().upsert(kept);
    store.episodes().upsert(empty);
    store.episodes().upsert(makeEpisode("null"));
    EXPECT_EQ(store.episodes().bulkPersistTranscriptPaths({}), 0);
    EXPECT_EQ(store.episodes().bulkPersistTranscriptPaths(
                  {{"kept", "/new.md"}, {"empty", "/e.md"}, {"null", "/n.md"}, {"unknown", "/u.md"}}),
              2);
    EXPECT_EQ(store.episodes().episode("kept")->transcriptPath, "/kept.md");
    EXPECT_EQ(store.episodes().episode("empty")->transcriptPath, "/e.md");
    EXPECT_EQ(store.episodes().episode("null")->transcriptPath, "/n.md");
    EXPECT_EQ(statetest::lastLogLine("StateStore: persisted resolved transcript paths")->context,
              (quillary::LogContext{{"requested", "4"}, {"written", "2"}}));
}

TEST_F(StateStoreTest, AppendEventStoresNullsForMissingSlugAndGuid) {
    store.events().appendEvent("run.started", std::nullopt, std::nullopt, "{}");
    auto event = row("SELECT * FROM events");
    EXPECT_TRUE(event->isNull("show_slug"));
    EXPECT_TRUE(event->isNull("guid"));
    EXPECT_EQ(event->text("type"), "run.started");
    EXPECT_EQ(event->text("payload_json"), "{}");
    EXPECT_EQ(event->text("ts").size(), std::string("2024-01-01T00:00:00+00:00").size());
}
