#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/HelperProcess.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace platform::sqlite;
using quillary::EpisodeRepository;
using quillary::Event;
using quillary::JobRepository;
using quillary::StateStore;
using statetest::StateStoreTest;

namespace {

constexpr std::int32_t kOtherPID = 4242;

class ReclaimTest : public StateStoreTest {
protected:
    void inFlight(const std::string& guid, const std::string& status, std::int64_t attempts = 0) {
        quillary::Episode episode = makeEpisode(guid);
        episode.statusText = status;
        episode.attempts = attempts;
        store.episodes().upsert(episode);
    }

    void openJob(const std::string& guid, std::int32_t pid, std::chrono::seconds age) {
        sql("INSERT INTO jobs (kind, guid, pid, started_at) VALUES ('pipeline', ?, ?, ?)",
            {Value(guid), Value(std::int64_t{pid}), Value(Event::iso(std::chrono::system_clock::now() - age))});
    }

    std::int64_t reclaim(bool clean, const std::function<bool(std::int32_t)>& isAlive = quillary::processIsAlive) {
        return store.episodes().reclaimOrphanedInFlight(clean, EpisodeRepository::crashPoisonThreshold, ::getpid(),
                                                        JobRepository::defaultJobStaleSeconds, isAlive);
    }

    static bool alwaysAlive(std::int32_t) { return true; }
};

}  // namespace

TEST_F(ReclaimTest, AfterACleanQuitInFlightEpisodesReturnWithoutAnAttempt) {
    inFlight("a", "downloading", 5);
    inFlight("b", "transcribing");
    inFlight("c", "downloaded");
    inFlight("d", "done");
    EXPECT_EQ(reclaim(true), 3);
    for (const char* guid : {"a", "b", "c"}) EXPECT_EQ(store.episodes().episode(guid)->statusText, "pending") << guid;
    EXPECT_EQ(store.episodes().episode("a")->attempts, 5);
    EXPECT_EQ(store.episodes().episode("d")->statusText, "done");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM events"), 0);
}

TEST_F(ReclaimTest, AfterACrashTheSecondReclaimMarksThePoisonPillFailed) {
    inFlight("first", "downloading", 0);
    inFlight("second", "transcribing", 1);
    inFlight("many", "downloaded", 4);
    EXPECT_EQ(reclaim(false), 3);
    auto first = store.episodes().episode("first");
    EXPECT_EQ(first->statusText, "pending");
    EXPECT_EQ(first->attempts, 1);
    auto second = store.episodes().episode("second");
    EXPECT_EQ(second->statusText, "failed");
    EXPECT_EQ(second->attempts, 2);
    EXPECT_EQ(second->errorCategory, "crash");
    EXPECT_EQ(second->errorText,
              "crashed while processing (reclaimed 2 times) — the audio may be too large for the available memory");
    auto many = store.episodes().episode("many");
    EXPECT_EQ(many->attempts, 5);
    EXPECT_EQ(many->errorText,
              "crashed while processing (reclaimed 5 times) — the audio may be too large for the available memory");
}

TEST_F(ReclaimTest, AFreshJobOfAnotherLiveProcessProtectsItsEpisode) {
    struct Case {
        const char* name;
        std::int32_t pid;
        std::chrono::seconds age;
        bool alive;
        bool reclaimed;
    };
    const Case cases[] = {
        {"fresh owner", kOtherPID, std::chrono::seconds(599), true, false},
        {"stale at the limit", kOtherPID, std::chrono::seconds(600), true, true},
        {"seen in the future", kOtherPID, std::chrono::seconds(-120), true, true},
        {"dead owner", kOtherPID, std::chrono::seconds(10), false, true},
        {"our own id from the crashed run", ::getpid(), std::chrono::seconds(10), true, true},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM episodes");
        sql("DELETE FROM jobs");
        inFlight("g", "transcribing");
        openJob("g", c.pid, c.age);
        const auto isAlive = [&](std::int32_t) { return c.alive; };
        EXPECT_EQ(reclaim(false, isAlive), c.reclaimed ? 1 : 0) << c.name;
        EXPECT_EQ(store.episodes().episode("g")->statusText, c.reclaimed ? "pending" : "transcribing") << c.name;
    }
    EXPECT_TRUE(statetest::logged("Reclaim: skipped — episode owned by a live process"));
}

TEST_F(ReclaimTest, OnlyTheNewestOpenJobWithAProcessIdCounts) {
    inFlight("g", "downloading");
    openJob("g", kOtherPID, std::chrono::seconds(5));
    sql("INSERT INTO jobs (kind, guid, pid, started_at) VALUES ('pipeline', 'g', NULL, ?)", {Value(Event::nowISO())});
    sql("INSERT INTO jobs (kind, guid, pid, started_at, ended_at) VALUES ('pipeline', 'g', 7, ?, ?)",
        {Value(Event::nowISO()), Value(Event::nowISO())});
    auto owner = database.queue().read([](Connection& db) { return JobRepository::openJobOwner(db, "g"); });
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->pid, kOtherPID);
    EXPECT_EQ(reclaim(false, alwaysAlive), 0);

    sql("UPDATE jobs SET started_at = 'not a time' WHERE pid = ?", {Value(std::int64_t{kOtherPID})});
    EXPECT_EQ(reclaim(false, alwaysAlive), 1);  // unreadable sign of life counts as stale
}

TEST_F(ReclaimTest, ARealChildProcessKeepsItsEpisodeUntilItExits) {
    inFlight("owned", "transcribing");
    inFlight("orphan", "downloading");
    statetest::HelperProcess owner({"own", (dir / "state.sqlite").string(), "owned"});
    std::string line;
    ASSERT_TRUE(owner.readLine(line));
    ASSERT_EQ(line, "ready");

    EXPECT_EQ(reclaim(false), 1);
    EXPECT_EQ(store.episodes().episode("owned")->statusText, "transcribing");
    EXPECT_EQ(store.episodes().episode("orphan")->statusText, "pending");

    const pid_t ownerPID = owner.pid();
    owner.closeInput();
    EXPECT_EQ(owner.wait(), 0);
    EXPECT_FALSE(quillary::processIsAlive(ownerPID));
    EXPECT_EQ(reclaim(false), 1);
    EXPECT_EQ(store.episodes().episode("owned")->statusText, "pending");
    EXPECT_EQ(store.episodes().episode("owned")->attempts, 1);
}

TEST(ProcessIsAlive, KnowsLiveDeadAndInvalidIds) {
    EXPECT_TRUE(quillary::processIsAlive(::getpid()));
    EXPECT_TRUE(quillary::processIsAlive(1));  // exists; may belong to another user
    EXPECT_FALSE(quillary::processIsAlive(0));
    EXPECT_FALSE(quillary::processIsAlive(-1));
}

TEST_F(StateStoreTest, TheCleanShutdownFlagIsConsumedOnce) {
    EXPECT_FALSE(store.meta().consumeCleanShutdownFlag());
    EXPECT_EQ(store.meta().metaValue("clean_shutdown"), "0");
    store.meta().markCleanShutdown();
    EXPECT_TRUE(store.meta().consumeCleanShutdownFlag());
    EXPECT_FALSE(store.meta().consumeCleanShutdownFlag());
}
