#include <gtest/gtest.h>

#include "QuillaryCore/Knowledge/KeywordWatch.hpp"

namespace quillary {
namespace {

using Range = KeywordHit::CharacterRange;

KeywordHit hit(const std::string& keyword, std::vector<Range> ranges) {
    return KeywordHit{keyword, ranges.size(), std::move(ranges)};
}

TEST(KeywordWatchMatches, Table) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> keywords;
        bool wholeWord;
        std::vector<KeywordHit> expected;
    };
    const Case cases[] = {
        {"inside a longer word, whole", "the cats scatter", {"cat"}, true, {}},
        {"inside a longer word, substring", "the cats scatter", {"cat"}, false,
         {hit("cat", {{4, 7}, {10, 13}})}},
        {"case ignored, keyword kept as given", "Ruby RUBY ruby", {"rUBy"}, true,
         {hit("rUBy", {{0, 4}, {5, 9}, {10, 14}})}},
        {"case ignored in substrings", "AbAB", {"ab"}, false, {hit("ab", {{0, 2}, {2, 4}})}},
        // After "+" the boundary needs a word character.
        {"\\b after +, before a blank", "I like C++ a lot", {"C++"}, true, {}},
        {"\\b after +, before a letter", "C++x and C++", {"c++"}, true, {hit("c++", {{0, 3}})}},
        {"metacharacters are literal", "a.b axb [x]? (x)?", {"a.b", "[x]?"}, false,
         {hit("a.b", {{0, 3}}), hit("[x]?", {{8, 12}})}},
        {"substrings do not overlap", "aaaa", {"aa"}, false, {hit("aa", {{0, 2}, {2, 4}})}},
        {"odd overlap", "aaa", {"aa"}, false, {hit("aa", {{0, 2}})}},
        {"empty keyword skipped", "word", {"", "word"}, true, {hit("word", {{0, 4}})}},
        {"empty text", "", {"word"}, false, {}},
        {"no keywords", "word", {}, false, {}},
        {"hits follow the keywords' order", "beta alpha", {"alpha", "beta"}, true,
         {hit("alpha", {{5, 10}}), hit("beta", {{0, 4}})}},
        {"a keyword twice gives two hits", "one", {"one", "one"}, true, {hit("one", {{0, 3}}), hit("one", {{0, 3}})}},
        // Positions count user-perceived characters: the flag and "é" (e and a mark) are one each.
        {"positions in characters", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA cafe\xCC\x81 Caf\xC3\xA9", {"caf\xC3\xA9"}, true,
         {hit("caf\xC3\xA9", {{2, 6}, {7, 11}})}},
        {"composed and decomposed spellings alike", "cafe\xCC\x81", {"cafe"}, false, {}},
        // "x" alone would cut "x́" (x and a mark, which has no composed form).
        {"a match that splits a character", "x\xCC\x81 x", {"x"}, false, {hit("x", {{2, 3}})}},
        {"marks are word characters", "cafe\xCC\x81s cafe\xCC\x81", {"caf\xC3\xA9"}, true,
         {hit("caf\xC3\xA9", {{6, 10}})}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(KeywordWatch::matches(test.text, test.keywords, test.wholeWord), test.expected) << test.what;
    }
}

}  // namespace
}  // namespace quillary
