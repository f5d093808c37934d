#include "Platform/Unicode/Whitespace.hpp"

#include <gtest/gtest.h>

#include "Platform/Unicode/Characters.hpp"

using namespace platform::unicode;

TEST(Whitespace, TrimsUnicodeSpacesAndLineBreaksAtBothEnds) {
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \t\n a b \r\n"), "a b");
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8"), "x");  // NBSP, ideographic space, LS
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \n\t "), "");
    EXPECT_EQ(trimmingWhitespaceAndNewlines(""), "");
}

TEST(Whitespace, SplitKeepsEmptyPiecesBetweenRuns) {
    EXPECT_EQ(splitAtWhitespace("climate  chan"), (std::vector<std::string>{"climate", "", "chan"}));
    EXPECT_EQ(splitAtWhitespace("a\xE2\x80\x83" "b"), (std::vector<std::string>{"a", "b"}));  // em space
    EXPECT_EQ(splitAtWhitespace(""), (std::vector<std::string>{""}));
    // Blanks only: a line break stays inside its piece.
    EXPECT_EQ(splitAtBlanks("a\tb\nc\xE2\x80\x83" "d"), (std::vector<std::string>{"a", "b\nc", "d"}));
}

TEST(Graphemes, PrefixCountsUserPerceivedCharacters) {
    EXPECT_EQ(graphemePrefix("abcdef", 3), "abc");
    EXPECT_EQ(graphemePrefix("ab", 5), "ab");
    // e + combining acute is one character; a flag is one character.
    EXPECT_EQ(graphemePrefix("e\xCC\x81x", 1), "e\xCC\x81");
    EXPECT_EQ(graphemePrefix("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!", 1), "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
}
