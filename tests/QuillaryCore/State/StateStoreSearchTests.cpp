#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using quillary::SearchIndexRepository;
using quillary::StateStore;
using statetest::StateStoreTest;

namespace {

std::vector<std::string> guidsOf(const std::vector<quillary::TranscriptHit>& hits) {
    std::vector<std::string> guids;
    for (const auto& hit : hits) guids.push_back(hit.guid);
    return guids;
}

}  // namespace

TEST(FTSMatchExpression, QuotesEveryWordAndMakesTheLastAPrefix) {
    struct Case {
        const char* typed;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"climate  chan", R"("climate" "chan"*)"},
        {"podcast", R"("podcast"*)"},
        {"say \"hello\" there", R"("say" "hello" "there"*)"},
        {"a OR b", R"("a" "OR" "b"*)"},
        {"title:x NEAR(y)", R"q("title:x" "NEAR(y)"*)q"},
        {"", std::nullopt},
        {" \t\n ", std::nullopt},
        {"\"\" \"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchIndexRepository::makeFTSMatchExpression(c.typed), c.expected) << c.typed;
}

class TranscriptSearchTest : public StateStoreTest {
protected:
    TranscriptSearchTest() {
        store.searchIndex().indexTranscript("g1", "show-a", "Morning",
                                            "We talk about podcasts and climate change today.");
        store.searchIndex().indexTranscript("g2", "show-b", "Evening", "A visit to the Café on the corner.");
        store.searchIndex().indexTranscript("g3", "show-b", "Night", "Nothing about that here, only the weather.");
    }
};

TEST_F(TranscriptSearchTest, FindsPrefixesOnlyForTheLastWord) {
    EXPECT_EQ(guidsOf(store.searchIndex().searchTranscripts("podcast", 200)), std::vector<std::string>{"g1"});
    EXPECT_EQ(guidsOf(store.searchIndex().searchTranscripts("climate chan", 200)), std::vector<std::string>{"g1"});
    EXPECT_TRUE(store.searchIndex().searchTranscripts("clim change", 200).empty());
    EXPECT_EQ(guidsOf(store.searchIndex().searchTranscripts("evening", 200)),
              std::vector<std::string>{"g2"});  // title searched
}

TEST_F(TranscriptSearchTest, FoldsCaseAndDiacritics) {
    EXPECT_EQ(guidsOf(store.searchIndex().searchTranscripts("CAFE", 200)), std::vector<std::string>{"g2"});
    EXPECT_EQ(guidsOf(store.searchIndex().searchTranscripts("weäther", 200)), std::vector<std::string>{"g3"});
}

TEST_F(TranscriptSearchTest, HostileQueriesNeitherFailNorInject) {
    const char* queries[] = {
        "\"", "\"unbalanced", "a\"b", "AND", "NOT podcasts", "content:podcasts", "*", "(", ")", "NEAR(a b)",
        "x' OR 1=1; DROP TABLE transcripts_fts; --", "^start", "{title content}: x", "-", "+",
    };
    for (const char* query : queries) {
        EXPECT_NO_THROW(store.searchIndex().searchTranscripts(query, 200)) << query;
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM transcripts_fts"), 3);
    // "show-b" is not searchable: slugs are stored, not indexed.
    EXPECT_TRUE(store.searchIndex().searchTranscripts("show-b", 200).empty());
}

TEST_F(TranscriptSearchTest, ControlCharactersAreDroppedFromEachWord) {
    using namespace std::string_literals;
    struct Case {
        std::string typed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"cli\0mate"s, {"g1"}},
        {"\0climate\0"s, {"g1"}},
        {"\x01podcasts\x7f \x1b" "change"s, {"g1"}},
        {"caf\xc2\x80\xc2\x9f\u00e9"s, {"g2"}},  // C1 controls inside the word
        {"\"\0\" \0*"s, {}},
        {"podcasts \"\0"s, {"g1"}},
        {"NEAR(\0x) content:\0 ^\0 {\0}"s, {}},
        {"\0\x01\x02\x7f"s, {}},
    };
    for (const Case& c : cases) {
        std::vector<quillary::TranscriptHit> hits;
        EXPECT_NO_THROW(hits = store.searchIndex().searchTranscripts(c.typed, 200)) << testing::PrintToString(c.typed);
        EXPECT_EQ(guidsOf(hits), c.expected) << testing::PrintToString(c.typed);
    }
    EXPECT_EQ(SearchIndexRepository::makeFTSMatchExpression("a\0b \x01"s), R"("ab"*)");
    EXPECT_EQ(SearchIndexRepository::makeFTSMatchExpression("\0 \x7f"s), std::nullopt);
}

TEST_F(TranscriptSearchTest, SnippetsCarryTheMarkersAndTheEllipsis) {
    store.searchIndex().indexTranscript(
        "long", "show-c", "Long",
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
        "fifteen sixteen seventeen eighteen nineteen twenty banana twentyone twentytwo "
        "twentythree twentyfour twentyfive twentysix twentyseven twentyeight twentynine thirty");
    auto hits = store.searchIndex().searchTranscripts("banana", 200);
    ASSERT_EQ(hits.size(), 1u);
    const std::string open(SearchIndexRepository::ftsSnippetOpenMarker);
    const std::string close(SearchIndexRepository::ftsSnippetCloseMarker);
    const std::string& snippet = hits[0].snippet;
    EXPECT_NE(snippet.find(open + "banana" + close), std::string::npos) << snippet;
    EXPECT_NE(snippet.find(SearchIndexRepository::ftsSnippetEllipsis), std::string::npos) << snippet;
    EXPECT_EQ(hits[0].showSlug, "show-c");
    EXPECT_EQ(hits[0].title, "Long");
    EXPECT_EQ(hits[0].id(), "long");
}

TEST_F(TranscriptSearchTest, RankPutsTheBestMatchFirstAndTheLimitCaps) {
    store.searchIndex().indexTranscript("many", "show-c", "Weather", "weather weather weather weather");
    auto hits = store.searchIndex().searchTranscripts("weather", 200);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].guid, "many");
    EXPECT_EQ(store.searchIndex().searchTranscripts("weather", 1).size(), 1u);
}

TEST_F(TranscriptSearchTest, IndexingAgainReplacesAndRemovalDeletes) {
    store.searchIndex().indexTranscript("g1", "show-a", "Morning", "Entirely new words");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM transcripts_fts WHERE guid = 'g1'"), 1);
    EXPECT_TRUE(store.searchIndex().searchTranscripts("podcasts", 200).empty());
    EXPECT_EQ(guidsOf(store.searchIndex().searchTranscripts("entirely", 200)), std::vector<std::string>{"g1"});

    store.searchIndex().removeTranscriptFromIndex("g1");
    EXPECT_TRUE(store.searchIndex().searchTranscripts("entirely", 200).empty());
    store.searchIndex().removeTranscriptsFromIndex("show-b");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM transcripts_fts"), 0);
}
