#include "Platform/Unicode/Regex.hpp"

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
