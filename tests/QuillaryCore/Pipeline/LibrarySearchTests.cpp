#include "QuillaryCore/Pipeline/LibrarySearch.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace quillary {
namespace {
namespace fs = std::filesystem;

TEST(LibrarySearchScore, Table) {
    struct Case {
        const char* query;
        const char* title;
        const char* body;
        const char* show;
        double expected;
    };
    const Case cases[] = {
        // Title hits 1 of 2, body hits 2 of 2: 3 × 0.5 + 1 × 1.
        {"interview Guest", "The INTERVIEW", "an interview with a guest", "other-show", 2.5},
        // One word in all three: the maximum.
        {"harbor", "Harbor Nights", "the harbor at dawn", "harbor-show", 4.5},
        {"harbor", "Nights", "", "harbor-show", 0.5},
        {" \t ", "harbor", "harbor", "harbor", 0},
        {"", "harbor", "harbor", "harbor", 0},
        // Repeats count twice; a word counts once per text however often it occurs.
        {"tide tide", "Tide and tide", "", "x", 3.0},
        // No word boundary: a word inside a longer one counts.
        {"view", "Interview", "", "x", 3.0},
        // Blanks and tabs separate; a line break does not.
        {"a\tb", "a b", "", "x", 3.0},
        {"a\nb", "a b", "", "x", 0},
        // Canonically equivalent spellings match; diacritics still count.
        {"cafe\xCC\x81", "Caf\xC3\xA9", "", "x", 3.0},
        {"cafe", "Caf\xC3\xA9", "", "x", 0},
        {"\xC3\x9C" "BER", "\xC3\xBC" "ber", "", "x", 3.0},
    };
    for (const Case& test : cases) {
        EXPECT_DOUBLE_EQ(LibrarySearch::score(test.query, test.title, test.body, test.show), test.expected)
            << test.query;
    }
}

IndexedEpisode indexed(const std::string& guid, const std::string& title, const std::string& show,
                       std::optional<fs::path> file = std::nullopt) {
    Episode episode;
    episode.guid = guid;
    episode.title = title;
    episode.showSlug = show;
    return {episode, std::move(file)};
}

std::vector<std::string> guids(const std::vector<SearchResult>& results) {
    std::vector<std::string> kept;
    for (const SearchResult& result : results) kept.push_back(result.indexedEpisode.episode.guid);
    return kept;
}

TEST(LibrarySearch, ReadsBodiesWithoutFrontMatterAndRanksBestFirstKeepingTiesInOrder) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "matter-only.md", "---\ntitle: lighthouse\n---\nnothing here\n");
    testsupport::writeFile(dir / "unclosed.md", "---\ntitle: lighthouse\nstill front matter\n");
    testsupport::writeFile(dir / "body.md", "---\nguid: g\n---\nThe LIGHTHOUSE keeper\n");
    testsupport::writeFile(dir / "not-utf8.md", "lighthouse \xFF\xFE");
    const std::vector<IndexedEpisode> episodes = {
        indexed("matter-only", "A", "s", dir / "matter-only.md"),
        indexed("unclosed", "B", "s", dir / "unclosed.md"),
        indexed("missing", "Lighthouse", "s", dir / "missing.md"),
        indexed("body", "C", "s", dir / "body.md"),
        indexed("no-file", "D", "lighthouse-show"),
        indexed("not-utf8", "E", "s", dir / "not-utf8.md"),
        indexed("title", "Lighthouse too", "s"),
    };
    const std::vector<SearchResult> results = LibrarySearch().search("lighthouse", episodes);
    // Titles (3) before bodies (1) before the show (0.5); equal scores in input order.
    EXPECT_EQ(guids(results), (std::vector<std::string>{"missing", "title", "unclosed", "body", "no-file"}));
    ASSERT_EQ(results.size(), 5u);
    EXPECT_DOUBLE_EQ(results[0].score, 3.0);
    EXPECT_DOUBLE_EQ(results[2].score, 1.0);
    EXPECT_DOUBLE_EQ(results[4].score, 0.5);
    EXPECT_EQ(results[0].indexedEpisode, episodes[2]);

    EXPECT_TRUE(LibrarySearch().search("  ", episodes).empty());
    EXPECT_TRUE(LibrarySearch().search("absent", episodes).empty());
}

}  // namespace
}  // namespace quillary
