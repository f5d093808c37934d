#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QuillaryCore/Models/UpNextRanker.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace platform::sqlite;
using quillary::UpNextPosition;
using quillary::UpNextRanker;
using statetest::StateStoreTest;

namespace {

using Guids = std::vector<std::string>;

class UpNextTest : public StateStoreTest {
protected:
    void add(const std::string& guid, const std::string& status = "pending", std::int64_t priority = 0) {
        quillary::Episode episode = makeEpisode(guid);
        episode.statusText = status;
        episode.priority = priority;
        store.episodes().upsert(episode);
    }

    std::int64_t priority(const std::string& guid) { return store.episodes().episode(guid)->priority; }

    // "type guid-or-dash" and the payload of every stored event.
    std::vector<std::pair<std::string, nlohmann::json>> events() {
        std::vector<std::pair<std::string, nlohmann::json>> found;
        database.queue().read([&](Connection& db) {
            for (const Row& row : db.query("SELECT type, guid, show_slug, payload_json FROM events ORDER BY id")) {
                EXPECT_TRUE(row.isNull("show_slug"));
                found.emplace_back(row.text("type") + " " + row.optionalText("guid").value_or("-"),
                                   nlohmann::json::parse(row.text("payload_json")));
            }
            return 0;
        });
        return found;
    }

    using Events = std::vector<std::pair<std::string, nlohmann::json>>;
};

}  // namespace

TEST(UpNextRanker, RanksCountDownToTheBase) {
    EXPECT_EQ(UpNextRanker::rank(3), (std::vector<std::int64_t>{1000002, 1000001, 1000000}));
    EXPECT_TRUE(UpNextRanker::rank(0).empty());
    EXPECT_TRUE(UpNextRanker::rank(-2).empty());
}

TEST_F(UpNextTest, MovingToTheTopOrBottomRenumbersTheWholeList) {
    for (const char* guid : {"A", "B", "C", "D"}) add(guid);
    store.episodes().reorderUpNext({"C", "D"});
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"C", "D"}));

    store.episodes().moveToUpNext({"A", "B"}, UpNextPosition::top);
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"A", "B", "C", "D"}));
    EXPECT_EQ(priority("A"), 1000003);
    EXPECT_EQ(priority("D"), 1000000);

    store.episodes().moveToUpNext({"A", "B"}, UpNextPosition::bottom);
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"C", "D", "A", "B"}));
    store.episodes().moveToUpNext({"C"}, UpNextPosition::bottom);  // already listed: leaves its old place
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"D", "A", "B", "C"}));
    EXPECT_EQ(priority("D"), 1000003);
}

TEST_F(UpNextTest, OnlyPendingOrDeferredEpisodesMove) {
    add("def", "deferred");
    add("done", "done");
    add("failed", "failed");
    store.episodes().moveToUpNext({"def", "done", "failed", "unknown"}, UpNextPosition::top);
    EXPECT_EQ(store.episodes().episode("def")->statusText, "pending");
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"def"}));
    EXPECT_EQ(priority("done"), 0);
    EXPECT_EQ(events(), (Events{{"queue.upnext_added def",
                                 {{"count", 1}, {"guids", {"def"}}, {"position", "top"}}}}));
}

TEST_F(UpNextTest, MovingOnlyIneligibleEpisodesWritesNoEventButLogs) {
    add("done", "done");
    store.episodes().moveToUpNext({"done", "nope"}, UpNextPosition::bottom);
    EXPECT_TRUE(events().empty());
    auto line = statetest::lastLogLine("UpNext: add");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->component, "Pipeline");
    EXPECT_EQ(line->context, (quillary::LogContext{{"count", "2"}, {"pos", "bottom"}}));
}

TEST_F(UpNextTest, AFrontOfQueueEpisodeHeadsTheListUntilRenumbered) {
    add("ranked");
    add("front");
    store.episodes().moveToUpNext({"ranked"}, UpNextPosition::top);
    store.episodes().enqueueFront("front");
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"front", "ranked"}));
    add("new");
    store.episodes().moveToUpNext({"new"}, UpNextPosition::bottom);
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"front", "ranked", "new"}));
    EXPECT_EQ(priority("front"), 1000002);
}

TEST_F(UpNextTest, ReorderSetsRanksOfPendingRowsOnly) {
    add("A");
    add("B");
    add("busy", "downloading", 5);
    add("other", "pending", 1000000);
    store.episodes().reorderUpNext({"B", "busy", "A"});
    EXPECT_EQ(priority("B"), 1000002);
    EXPECT_EQ(priority("busy"), 5);
    EXPECT_EQ(priority("A"), 1000000);
    EXPECT_EQ(priority("other"), 1000000);  // not in the list: kept
    EXPECT_EQ(events(), (Events{{"queue.upnext_reordered -", {{"count", 3}, {"guids", {"B", "busy", "A"}}}}}));
}

TEST_F(UpNextTest, RemovingNamesOnlyEpisodesThatWereUpNext) {
    add("A");
    add("B");
    add("plain");
    store.episodes().moveToUpNext({"A", "B"}, UpNextPosition::top);
    store.episodes().removeFromUpNext({"A", "plain"});
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"B"}));
    EXPECT_EQ(priority("B"), 1000000);  // gaps allowed: no renumbering
    EXPECT_EQ(events().back(), (Events::value_type{"queue.upnext_removed A", {{"count", 1}, {"guids", {"A"}}}}));
    store.episodes().removeFromUpNext({"plain"});
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(UpNextTest, AFailedAuditAppendIsLoggedAndNotThrown) {
    add("A");
    sql("DROP TABLE events");
    EXPECT_NO_THROW(store.episodes().moveToUpNext({"A"}, UpNextPosition::top));
    EXPECT_EQ(store.episodes().upNextGuidsOrdered(), (Guids{"A"}));
    auto line = statetest::lastLogLine("UpNext: audit event append failed");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->context.front(), (std::pair<std::string, std::string>{"type", "queue.upnext_added"}));
}
