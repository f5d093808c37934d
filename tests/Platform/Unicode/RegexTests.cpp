#include "Platform/Unicode/Regex.hpp"

#include <cctype>

#include <gtest/gtest.h>

#include "Platform/Unicode/CaseMapping.hpp"

using platform::unicode::Regex;

TEST(Regex, ReplacementIsTakenLiterally) {
    Regex digits(R"(\d+)");
    EXPECT_EQ(digits.replaceAllLiteral("a1b22c", "$1\\"), "a$1\\b$1\\c");
}

TEST(Regex, WordClassIsUnicode) {
    Regex word(R"(^\w+$)");
    EXPECT_TRUE(word.search("Grüße"));
    EXPECT_FALSE(word.search("a b"));
}

TEST(Regex, CaseInsensitiveOption) {
    EXPECT_TRUE(Regex("abc", Regex::caseInsensitive).search("xABCx"));
    EXPECT_FALSE(Regex("abc").search("xABCx"));
}

TEST(Regex, InvalidPatternThrowsWithThePattern) {
    try {
        Regex broken("(unclosed");
        FAIL() << "expected an error";
    } catch (const platform::unicode::RegexError& error) {
        EXPECT_NE(std::string(error.what()).find("(unclosed"), std::string::npos);
    }
}

TEST(CaseMapping, LowercasesBeyondAscii) {
    EXPECT_EQ(platform::unicode::lowercased("ÄBC İ"), "äbc i̇");
}

TEST(Regex, EscapedLiteralsMatchThemselvesWhateverTheyHold) {
    std::string everyPunctuation;
    for (char c = 0x21; c < 0x7F; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(c))) everyPunctuation += c;
    }
    for (const std::string& literal : {everyPunctuation, std::string("a.b"), std::string("\\E\\Q"), std::string("(x")}) {
        Regex pattern(Regex::escapedPattern(literal));
        EXPECT_TRUE(pattern.matchesWhole(literal)) << literal;
    }
    EXPECT_FALSE(Regex(Regex::escapedPattern("a.b")).search("axb"));
}

TEST(Regex, FindAllReportsUTF16OffsetsWithoutOverlap) {
    std::u16string text = u"😀aa aaa";
    auto matches = Regex("aa").findAll(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].start, 2);
    EXPECT_EQ(matches[0].length, 2);
    EXPECT_EQ(matches[1].start, 5);
    EXPECT_EQ(matches[1].length, 2);
    EXPECT_EQ(matches[1].groups, (std::vector<std::optional<std::string>>{"aa"}));
    EXPECT_EQ(Regex("x*").findAll(u"ab").size(), 3u);  // empty matches, one per position
    EXPECT_TRUE(Regex("^a$").matchesWhole("a"));
    EXPECT_FALSE(Regex("^a$").matchesWhole("a\n"));
}
