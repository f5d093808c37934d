#include "QuillaryCore/Knowledge/KeywordWatch.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Knowledge/WatchlistScanner.hpp"

using namespace quillary;

namespace {

WatchTerm literal(std::string id, std::string term) { return WatchTerm{std::move(id), std::move(term), false, true, false, ""}; }
WatchTerm regex(std::string id, std::string term) { return WatchTerm{std::move(id), std::move(term), true, true, false, ""}; }

std::vector<std::int64_t> offsets(const std::vector<WatchlistHit>& hits) {
    std::vector<std::int64_t> result;
    for (const WatchlistHit& hit : hits) result.push_back(hit.offset);
    return result;
}

std::size_t warningsSince(std::size_t before, const std::string& message) {
    auto lines = LogStore::shared().snapshot();
    std::size_t count = 0;
    for (std::size_t i = before; i < lines.size(); ++i) count += lines[i].message == message ? 1 : 0;
    return count;
}

class FakeHitStore : public WatchlistHitStore {
public:
    bool watchlistHitExists(const std::string& termID, const std::string& episodeGuid) override {
        ++queries;
        if (failQueries) throw std::runtime_error("database is locked");
        for (const auto& row : rows) {
            if (row.termID == termID && row.episodeGuid == episodeGuid) return true;
        }
        return false;
    }
    void insertWatchlistHit(const WatchlistHitRow& row) override {
        std::erase_if(rows, [&](const WatchlistHitRow& old) { return old.id == row.id; });
        rows.push_back(row);
    }
    std::vector<WatchlistHitRow> rows;
    int queries = 0;
    bool failQueries = false;
};

}  // namespace

TEST(KeywordWatch, LiteralTermsMatchAtTheStartOfWordsIgnoringCase) {
    auto hits = KeywordWatch::evaluate("AI, ai-driven, Aiden and maize; ai.", {literal("t", "ai")}, 40);
    EXPECT_EQ(offsets(hits), (std::vector<std::int64_t>{0, 4, 15, 32}));
    EXPECT_EQ(hits[0].term, "ai");
    EXPECT_EQ(hits[0].termID, "t");

    // Metacharacters match as themselves; a term that begins with one needs
    // a word character before it.
    EXPECT_EQ(KeywordWatch::evaluate("C++ and c++20 and [x].y", {literal("a", "c++"), literal("b", "[x].y")}, 5).size(), 2u);
    EXPECT_EQ(KeywordWatch::evaluate("w[x].y", {literal("b", "[x].y")}, 5).size(), 1u);
    EXPECT_EQ(KeywordWatch::evaluate("ÜBER über Über", {literal("u", "über")}, 5).size(), 3u);
    EXPECT_TRUE(KeywordWatch::evaluate("cafe", {literal("c", "café")}, 5).empty());
    EXPECT_TRUE(KeywordWatch::evaluate("café", {literal("c", "cafe")}, 5).empty());
    EXPECT_EQ(KeywordWatch::evaluate("cafés", {literal("c", "café")}, 5).size(), 1u);  // a prefix of the word
    EXPECT_TRUE(KeywordWatch::evaluate("Café", {literal("c", "CAFÉ")}, 5).size() == 1u);
    EXPECT_TRUE(KeywordWatch::evaluate("new  york\nnew york", {literal("n", "new york")}, 5).size() == 1u);
    EXPECT_TRUE(KeywordWatch::evaluate("x.y", {literal("d", ".y")}, 5).size() == 1u);
    EXPECT_TRUE(KeywordWatch::evaluate(" .y", {literal("d", ".y")}, 5).empty());
}

TEST(KeywordWatch, HitsComeTermByTermWithoutDeduplication) {
    std::vector<WatchTerm> terms{literal("b", "beta"), literal("a", "alpha"), literal("a2", "alp")};
    auto hits = KeywordWatch::evaluate("alpha beta alpha", terms, 0);
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0].termID, "b");
    EXPECT_EQ(hits[1].termID, "a");
    EXPECT_EQ(hits[2].termID, "a");
    EXPECT_EQ(hits[3].termID, "a2");
    EXPECT_EQ(hits[2].offset, 11);
    EXPECT_EQ(hits[1].snippet, "alpha");
}

TEST(KeywordWatch, SkipsWhatCannotMatch) {
    std::size_t before = LogStore::shared().snapshot().size();
    EXPECT_TRUE(KeywordWatch::evaluate("", {regex("bad", "(")}, 40).empty());
    WatchTerm disabled = literal("d", "word");
    disabled.enabled = false;
    EXPECT_TRUE(KeywordWatch::evaluate("word", {disabled, literal("e", ""), literal("s", " ")}, 40).empty());
    EXPECT_EQ(warningsSince(before, "KeywordWatch: invalid regex term skipped"), 0u);

    auto hits = KeywordWatch::evaluate("one two", {regex("bad", "(unclosed"), regex("ok", "t[a-z]+")}, 40);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].termID, "ok");
    EXPECT_EQ(warningsSince(before, "KeywordWatch: invalid regex term skipped"), 1u);
    auto last = LogStore::shared().snapshot();
    bool named = false;
    for (const auto& line : last) {
        named = named || (line.message == "KeywordWatch: invalid regex term skipped" &&
                          line.context == LogContext{{"termID", "bad"}, {"isRegex", "true"}});
    }
    EXPECT_TRUE(named);

    EXPECT_EQ(offsets(KeywordWatch::evaluate("aXa", {regex("e", "x*")}, 1)), std::vector<std::int64_t>{1});
    EXPECT_TRUE(KeywordWatch::evaluate("line one\nline two", {regex("dot", "one.line")}, 1).empty());
    EXPECT_TRUE(KeywordWatch::evaluate("a\nb", {regex("anch", "^b")}, 1).empty());
}

TEST(KeywordWatch, SnippetsAndOffsetsCountUTF16Units) {
    std::string text = "start " + std::string(60, 'x') + " middle " + std::string(60, 'y') + " endword";
    auto atStart = KeywordWatch::evaluate(text, {literal("s", "start")}, 40);
    EXPECT_EQ(atStart[0].snippet, "start " + std::string(39, 'x'));
    auto atEnd = KeywordWatch::evaluate(text, {literal("e", "endword")}, 40);
    EXPECT_EQ(atEnd[0].snippet, std::string(39, 'y') + " endword");

    auto emoji = KeywordWatch::evaluate("😀 hello", {literal("h", "hello")}, 1);
    EXPECT_EQ(emoji[0].offset, 3);
    EXPECT_EQ(emoji[0].snippet, "hello");
    // A cut that would split the emoji takes all of it.
    auto split = KeywordWatch::evaluate("😀hello", {regex("h", "hello")}, 1);
    EXPECT_EQ(split[0].offset, 2);
    EXPECT_EQ(split[0].snippet, "😀hello");
}

TEST(WatchlistScanner, StoresTheFirstHitOfEachTermOncePerEpisode) {
    FakeHitStore store;
    WatchlistScanner scanner(store);
    std::vector<WatchTerm> terms{literal("t1", "budget"), literal("t2", "tax")};
    const std::string text = "budget tax budget budget budget budget";
    std::size_t before = LogStore::shared().snapshot().size();

    auto rows = scanner.scan("g1", "show-a", text, terms, "2024-03-05T10:00:00+00:00");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (WatchlistHitRow{"t1::g1", "t1", "show-a", "g1", "budget tax budget budget budget budget",
                                        "2024-03-05T10:00:00+00:00", false}));
    EXPECT_EQ(rows[1].id, "t2::g1");
    EXPECT_EQ(store.rows.size(), 2u);
    EXPECT_EQ(warningsSince(before, "Watchlist scan matched"), 1u);

    auto again = scanner.scan("g1", "show-a", text, terms, "later");
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(store.rows.size(), 2u);
    EXPECT_EQ(warningsSince(before, "Watchlist scan matched"), 1u);

    int queries = store.queries;
    EXPECT_TRUE(scanner.scan("g2", "show-a", "nothing here", terms, "now").empty());
    EXPECT_EQ(store.queries, queries);

    store.failQueries = true;
    EXPECT_THROW(scanner.scan("g3", "show-a", text, terms, "now"), std::runtime_error);
}
