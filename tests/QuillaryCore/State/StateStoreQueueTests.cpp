#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Platform/SQLite/DatabaseError.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "tests/QuillaryCore/State/HelperProcess.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace platform::sqlite;
using quillary::Episode;
using quillary::EpisodeRepository;
using quillary::EpisodeStatus;
using quillary::Event;
using quillary::FailureRecord;
using quillary::StateStore;
using statetest::StateStoreTest;

namespace {

class ClaimTest : public StateStoreTest {
protected:
    void add(const std::string& guid, const std::string& pubDate, std::int64_t priority = 0,
             std::optional<std::int64_t> backfillSeq = std::nullopt, std::optional<std::int64_t> duration = std::nullopt,
             const std::string& show = "show-a") {
        Episode episode = makeEpisode(guid, show, pubDate);
        episode.priority = priority;
        episode.backfillSeq = backfillSeq;
        episode.durationSec = duration;
        store.episodes().upsert(episode);
    }

    std::optional<Episode> claim(const std::string& order = "oldest_first",
                                 const std::optional<std::vector<std::string>>& restrict = std::nullopt,
                                 const std::optional<std::vector<std::string>>& exclude = std::nullopt) {
        return store.episodes().claimNextPending(order, restrict, exclude, EpisodeRepository::retryBackoffSeconds,
                                                 std::chrono::system_clock::now());
    }

    std::vector<std::string> drain(const std::string& order = "oldest_first",
                                   const std::optional<std::vector<std::string>>& restrict = std::nullopt,
                                   const std::optional<std::vector<std::string>>& exclude = std::nullopt) {
        std::vector<std::string> order_;
        while (auto episode = claim(order, restrict, exclude)) order_.push_back(episode->guid);
        return order_;
    }
};

std::vector<std::string> eventTypes(quillary::LibraryDatabase& database) {
    std::vector<std::string> types;
    database.queue().read([&](Connection& db) {
        for (const Row& row : db.query("SELECT type FROM events ORDER BY id")) types.push_back(row.text("type"));
        return 0;
    });
    return types;
}

}  // namespace

TEST_F(ClaimTest, ClaimOrderIsPriorityThenBackfillSequenceThenTheQueueOrder) {
    struct Case {
        const char* order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"oldest_first", {"high", "seq1", "seq2", "jan", "mar", "nodur"}},
        {"newest_first", {"high", "seq1", "seq2", "nodur", "mar", "jan"}},
        {"shortest_first", {"high", "seq1", "seq2", "mar", "jan", "nodur"}},
        {"something else", {"high", "seq1", "seq2", "jan", "mar", "nodur"}},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM episodes");
        add("jan", "2024-01-01", 0, std::nullopt, 100);
        add("mar", "2024-03-01", 0, std::nullopt, 50);
        add("nodur", "2024-05-01");
        add("seq2", "2024-02-01", 0, 2, 10);
        add("seq1", "2024-06-01", 0, 1, 999);
        add("high", "2023-01-01", 5);
        EXPECT_EQ(drain(c.order), c.expected) << c.order;
    }
}

TEST_F(ClaimTest, AClaimMarksTheRowDownloadingAndReturnsItAfterTheUpdate) {
    add("g", "2024-01-01");
    auto claimed = claim();
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->statusText, "downloading");
    ASSERT_TRUE(claimed->attemptedAt);
    EXPECT_EQ(*store.episodes().episode("g"), *claimed);
    EXPECT_FALSE(claim());
    // A claim writes no event: the pipeline's own status change does.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 0);
}

TEST_F(ClaimTest, ScopeAndExclusionListsRestrictTheShows) {
    add("a1", "2024-01-01", 0, std::nullopt, std::nullopt, "a");
    add("b1", "2024-01-02", 0, std::nullopt, std::nullopt, "b");
    add("c1", "2024-01-03", 0, std::nullopt, std::nullopt, "c");
    EXPECT_EQ(drain("oldest_first", std::vector<std::string>{"b", "c"}, std::vector<std::string>{"c"}),
              std::vector<std::string>{"b1"});
    EXPECT_TRUE(statetest::logged("claimNextPending: scoped to 2 show(s)"));
    EXPECT_TRUE(statetest::logged("claimNextPending: excluding 1 paused show(s)"));
    EXPECT_EQ(drain("oldest_first", std::vector<std::string>{}, std::vector<std::string>{}),
              (std::vector<std::string>{"a1", "c1"}));
    EXPECT_TRUE(statetest::logged("claimNextPending: unscoped (claim any pending)"));
}

TEST_F(ClaimTest, SlugListsAreBoundNotSpliced) {
    add("a1", "2024-01-01", 0, std::nullopt, std::nullopt, "a");
    EXPECT_FALSE(claim("oldest_first", std::vector<std::string>{"x') OR ('1'='1"}));
    EXPECT_EQ(drain("priority DESC; DROP TABLE episodes; --"), std::vector<std::string>{"a1"});
}

TEST_F(ClaimTest, TheRetryBackOffIsStrict) {
    const auto now = std::chrono::system_clock::now();
    add("recent", "2024-01-01");
    add("older", "2024-01-02");
    sql("UPDATE episodes SET attempted_at = ? WHERE guid = 'recent'", {Value(Event::iso(now - std::chrono::seconds(60)))});
    sql("UPDATE episodes SET attempted_at = ? WHERE guid = 'older'", {Value(Event::iso(now - std::chrono::seconds(61)))});
    auto first = store.episodes().claimNextPending("oldest_first", std::nullopt, std::nullopt, 60, now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->guid, "older");
    EXPECT_FALSE(store.episodes().claimNextPending("oldest_first", std::nullopt, std::nullopt, 60, now));
    store.episodes().clearAttemptedAt("recent");
    EXPECT_TRUE(store.episodes().claimNextPending("oldest_first", std::nullopt, std::nullopt, 60, now));
}

TEST_F(ClaimTest, TwoProcessesClaimDisjointSetsCoveringEveryRow) {
    database.queue().write([](Connection& db) {
        for (int i = 0; i < 200; ++i) {
            db.execute("INSERT INTO episodes (guid, show_slug, title, pub_date, mp3_url) VALUES (?, 's', 't', ?, '')",
                       {Value("g" + std::to_string(i)), Value(fmt::format("2024-01-01T00:00:{:02d}", i % 60))});
        }
    });
    const std::string database = (dir / "state.sqlite").string();
    statetest::HelperProcess first({"claim", database});
    statetest::HelperProcess second({"claim", database});
    std::string line;
    ASSERT_TRUE(first.readLine(line) && line == "ready");
    ASSERT_TRUE(second.readLine(line) && line == "ready");
    first.writeLine("go");
    second.writeLine("go");
    const std::vector<std::string> firstClaims = first.readAllLines();
    const std::vector<std::string> secondClaims = second.readAllLines();
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    std::set<std::string> all(firstClaims.begin(), firstClaims.end());
    for (const std::string& guid : secondClaims) EXPECT_TRUE(all.insert(guid).second) << guid << " claimed twice";
    EXPECT_EQ(firstClaims.size() + secondClaims.size(), 200u);
    EXPECT_EQ(all.size(), 200u);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM episodes WHERE status = 'downloading'"), 200);
    EXPECT_FALSE(firstClaims.empty());
    EXPECT_FALSE(secondClaims.empty());
}

TEST_F(StateStoreTest, StatusChangesWriteTheirColumnsAndLifecycleEvents) {
    Episode episode = makeEpisode("g");
    episode.transcriptPath = "/old.md";
    episode.attempts = 2;
    episode.errorText = "old error";
    episode.errorCategory = "download";
    episode.detectedLanguage = "de";
    store.episodes().upsert(episode);

    auto started = store.episodes().setStatus("g", EpisodeStatus::downloading);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->type, quillary::EventType::episodeDownloadStarted);
    EXPECT_EQ(started->showSlug, "show-a");
    EXPECT_EQ(started->guid, "g");
    EXPECT_EQ(started->payload, (quillary::JSONValue::Object{{"title", "Title g"}}));
    EXPECT_TRUE(store.episodes().episode("g")->attemptedAt);

    auto done = store.episodes().setStatus("g", EpisodeStatus::done, "ignored", std::nullopt, "asr:parakeet");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->payload,
              (quillary::JSONValue::Object{{"title", "Title g"}, {"error_text", "ignored"}, {"detected_language", "de"}}));
    auto row = store.episodes().episode("g");
    EXPECT_EQ(row->statusText, "done");
    EXPECT_TRUE(row->completedAt);
    EXPECT_EQ(row->transcriptPath, "/old.md");  // kept when none is given
    EXPECT_EQ(row->transcriptOrigin, "asr:parakeet");
    EXPECT_EQ(row->attempts, 0);
    EXPECT_FALSE(row->errorText);
    EXPECT_FALSE(row->errorCategory);

    store.episodes().setStatus("g", EpisodeStatus::skipped, "too short");
    EXPECT_EQ(store.episodes().episode("g")->errorText, "too short");
    store.episodes().setStatus("g", EpisodeStatus::failed);
    EXPECT_FALSE(store.episodes().episode("g")->errorText);  // no text clears it

    EXPECT_FALSE(store.episodes().setStatus("g", EpisodeStatus::pending));
    auto downloaded = store.episodes().setStatus("g", EpisodeStatus::downloaded);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->type, "episode.downloaded");
    EXPECT_EQ(eventTypes(database),
              (std::vector<std::string>{"episode.download_started", "episode.transcribed", "episode.skipped",
                                        "episode.failed", "episode.downloaded"}));
    auto stored = StateStoreTest::row("SELECT * FROM events ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(stored->text("show_slug"), "show-a");
    EXPECT_EQ(stored->text("payload_json"), R"({"title":"Title g"})");
}

// A failure between the status write and its event leaves neither behind;
// without the failure both land.
TEST_F(StateStoreTest, AStatusChangeAndItsEventLandTogetherOrNotAtAll) {
    const std::vector<EpisodeStatus> withEvents{EpisodeStatus::downloading, EpisodeStatus::downloaded,
                                                EpisodeStatus::transcribing, EpisodeStatus::done,
                                                EpisodeStatus::failed,      EpisodeStatus::skipped,
                                                EpisodeStatus::deferred};
    for (const EpisodeStatus status : withEvents) {
        for (const bool guarded : {false, true}) {
            SCOPED_TRACE(std::string(rawValue(status)) + (guarded ? " guarded" : ""));
            sql("DELETE FROM episodes");
            sql("DELETE FROM events");
            store.episodes().upsert(makeEpisode("g"));
            auto change = [&] {
                if (guarded) return store.episodes().setStatusIf("g", EpisodeStatus::pending, status).changed;
                return store.episodes().setStatus("g", status, "why").has_value();
            };

            sql("CREATE TRIGGER refuse_events BEFORE INSERT ON events "
                "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
            EXPECT_THROW(change(), platform::sqlite::DatabaseError);
            EXPECT_EQ(store.episodes().episode("g")->statusText, "pending");
            EXPECT_EQ(count("SELECT COUNT(*) AS n FROM episodes WHERE attempted_at IS NULL AND completed_at IS NULL "
                            "AND error_text IS NULL"),
                      1);
            EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 0);

            sql("DROP TRIGGER refuse_events");
            EXPECT_TRUE(change());
            EXPECT_EQ(store.episodes().episode("g")->statusText, rawValue(status));
            EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events WHERE guid = 'g' AND type = ?",
                            {platform::sqlite::Value(std::string(*quillary::lifecycleEventType(status)))}),
                      1);
        }
    }
}

TEST_F(StateStoreTest, AnUnknownGuidGetsNoStatusEvent) {
    EXPECT_FALSE(store.episodes().setStatus("nobody", EpisodeStatus::done));
    EXPECT_FALSE(store.episodes().setStatus("nobody", EpisodeStatus::failed, "boom"));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 0);
}

TEST_F(StateStoreTest, RecordFailureCountsAndRetriesOrFails) {
    store.episodes().upsert(makeEpisode("g"));
    sql("UPDATE episodes SET error_text = 'earlier', status = 'downloading'");
    const FailureRecord retried = store.episodes().recordFailure("g", "network down", "download", true);
    EXPECT_EQ(retried.attempts, 1);
    EXPECT_FALSE(retried.event);
    auto row = store.episodes().episode("g");
    EXPECT_EQ(row->statusText, "pending");
    EXPECT_EQ(row->errorText, "earlier");
    EXPECT_EQ(row->errorCategory, "download");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 0);

    const FailureRecord failed = store.episodes().recordFailure("g", "disk full", "disk", false);
    EXPECT_EQ(failed.attempts, 2);
    ASSERT_TRUE(failed.event);
    EXPECT_EQ(failed.event->type, "episode.failed");
    EXPECT_EQ(failed.event->guid, "g");
    row = store.episodes().episode("g");
    EXPECT_EQ(row->statusText, "failed");
    EXPECT_EQ(row->errorText, "disk full");
    EXPECT_EQ(row->errorCategory, "disk");
    auto event = StateStoreTest::row("SELECT type, payload_json FROM events");
    EXPECT_EQ(event->text("type"), "episode.failed");
    EXPECT_EQ(event->text("payload_json"), R"({"error_text":"disk full","title":"Title g"})");

    const FailureRecord unknown = store.episodes().recordFailure("nobody", "x", "unknown", false);
    EXPECT_EQ(unknown.attempts, 1);
    EXPECT_FALSE(unknown.event);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 1);
}
