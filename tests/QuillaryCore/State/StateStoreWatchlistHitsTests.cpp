#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using quillary::WatchlistHitRow;
using statetest::StateStoreTest;

namespace {

WatchlistHitRow hit(const std::string& term, const std::string& guid, const std::string& matchedAt,
                    std::optional<std::string> show = "show-a") {
    return {term + "::" + guid, term, std::move(show), guid, "…snippet…", matchedAt, false};
}

std::vector<std::string> idsOf(const std::vector<WatchlistHitRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

}  // namespace

TEST_F(StateStoreTest, AReinsertedHitReplacesTheRowIncludingItsReadFlag) {
    store.watchlistHits().insertWatchlistHit(hit("t1", "g1", "2024-01-01"));
    store.watchlistHits().markWatchlistHitRead("t1::g1", true);
    WatchlistHitRow again = hit("t1", "g1", "2024-02-01");
    again.snippet = "new";
    store.watchlistHits().insertWatchlistHit(again);
    EXPECT_EQ(store.watchlistHits().fetchWatchlistHits(false, 0), std::vector<WatchlistHitRow>{again});
    EXPECT_TRUE(store.watchlistHits().watchlistHitExists("t1", "g1"));
    EXPECT_FALSE(store.watchlistHits().watchlistHitExists("t1", "g2"));
}

TEST_F(StateStoreTest, HitsAreFetchedNewestFirstWithOptionalLimitAndUnreadFilter) {
    for (int day = 1; day <= 7; ++day) {
        store.watchlistHits().insertWatchlistHit(
            hit("t1", "g" + std::to_string(day), "2024-01-0" + std::to_string(day)));
    }
    store.watchlistHits().markWatchlistHitRead("t1::g7", true);
    EXPECT_EQ(idsOf(store.watchlistHits().fetchWatchlistHits(false, 5)),
              (std::vector<std::string>{"t1::g7", "t1::g6", "t1::g5", "t1::g4", "t1::g3"}));
    auto unread = store.watchlistHits().fetchWatchlistHits(true, 0);
    EXPECT_EQ(unread.size(), 6u);
    EXPECT_EQ(unread.front().id, "t1::g6");
    EXPECT_EQ(store.watchlistHits().unreadWatchlistHitCount(), 6);
    store.watchlistHits().markAllWatchlistHitsRead();
    EXPECT_EQ(store.watchlistHits().unreadWatchlistHitCount(), 0);
}

TEST_F(StateStoreTest, AnyNonZeroReadFlagIsTrueAndAMissingShowIsAbsent) {
    sql("INSERT INTO watchlist_hits (id, term_id, matched_at, snippet, read) VALUES ('x', 't', 'now', '', 5)");
    auto rows = store.watchlistHits().fetchWatchlistHits(false, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].read);
    EXPECT_FALSE(rows[0].showSlug);
    EXPECT_EQ(rows[0].snippet, "");
}

TEST_F(StateStoreTest, OrphanHitsOfDeletedTermsAreDropped) {
    store.watchlistHits().insertWatchlistHit(hit("keep", "g1", "1"));
    store.watchlistHits().insertWatchlistHit(hit("gone", "g1", "2"));
    store.watchlistHits().insertWatchlistHit(hit("also-gone", "g2", "3"));
    store.watchlistHits().deleteOrphanWatchlistHits({"keep", "x' OR '1'='1"});
    EXPECT_EQ(idsOf(store.watchlistHits().fetchWatchlistHits(false, 0)), std::vector<std::string>{"keep::g1"});
    store.watchlistHits().deleteOrphanWatchlistHits({});
    EXPECT_TRUE(store.watchlistHits().fetchWatchlistHits(false, 0).empty());

    store.watchlistHits().insertWatchlistHit(hit("t", "g1", "1"));
    store.watchlistHits().insertWatchlistHit(hit("u", "g1", "1"));
    store.watchlistHits().deleteWatchlistHits("t");
    EXPECT_EQ(idsOf(store.watchlistHits().fetchWatchlistHits(false, 0)), std::vector<std::string>{"u::g1"});
}

TEST_F(StateStoreTest, AHitWithoutAShowIsLoggedWithADash) {
    store.watchlistHits().insertWatchlistHit(hit("t", "g", "1", std::nullopt));
    auto line = statetest::lastLogLine("Watchlist hit stored");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->component, "Watchlist");
    EXPECT_EQ(line->context, (quillary::LogContext{{"term", "t"}, {"show", "-"}}));
}
