#include "Platform/Unicode/Collation.hpp"

#include <gtest/gtest.h>

using namespace platform::unicode;

TEST(Collation, TheUserLocalesOrderWeighsLettersBeforeCaseAndAccents) {
    EXPECT_LT(compareInUserLocale("apple", "Banana"), 0);
    EXPECT_LT(compareInUserLocale("r\xC3\xA9sum\xC3\xA9", "resumes"), 0);
    EXPECT_LT(compareInUserLocale("resume", "r\xC3\xA9sum\xC3\xA9"), 0);
    // Case and accents still tell texts apart; canonically equivalent spellings do not differ.
    EXPECT_NE(compareInUserLocale("a", "A"), 0);
    EXPECT_EQ(compareInUserLocale("cafe\xCC\x81", "caf\xC3\xA9"), 0);
    EXPECT_EQ(compareInUserLocale("", ""), 0);
}

TEST(Collation, ThePrimaryOrderIgnoresCaseAndAccents) {
    EXPECT_EQ(compareIgnoringCaseAndDiacritics("Caf\xC3\xA9", "cafe"), 0);
    EXPECT_LT(compareIgnoringCaseAndDiacritics("apple", "Banana"), 0);
}
