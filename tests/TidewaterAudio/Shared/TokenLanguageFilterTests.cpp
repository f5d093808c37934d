#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/Language.hpp"
#include "TidewaterAudio/Shared/TokenLanguageFilter.hpp"

namespace tidewater {
namespace {

TEST(LanguageTest, RawValues) {
    EXPECT_EQ(Languages::allCases().size(), 28u);
    EXPECT_EQ(Languages::allCases().front(), Language::english);
    EXPECT_EQ(Languages::allCases().back(), Language::greek);
    EXPECT_EQ(Languages::fromRawValue("en"), Language::english);
    EXPECT_EQ(Languages::fromRawValue("el"), Language::greek);
    EXPECT_EQ(Languages::fromRawValue("sr"), Language::serbian);
    EXPECT_EQ(Languages::script(Language::serbian), Script::cyrillic);
    for (const char* code : {"EN", "en-US", "eng", ""}) EXPECT_FALSE(Languages::fromRawValue(code)) << code;
}

TEST(TokenLanguageFilterTest, ScriptRanges) {
    struct Case {
        const char* text;
        bool latin, cyrillic, greek;
    };
    const std::vector<Case> cases = {
        {"12 ,.!", true, true, true}, {"é", true, false, false}, {"ё", false, true, false},
        {"ά", false, false, true},    {"ab", true, false, false}, {"\x7F", true, true, true},
        {"\xC2\x85", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokenLanguageFilter::matches(c.text, Script::latin), c.latin) << c.text;
        EXPECT_EQ(TokenLanguageFilter::matches(c.text, Script::cyrillic), c.cyrillic) << c.text;
        EXPECT_EQ(TokenLanguageFilter::matches(c.text, Script::greek), c.greek) << c.text;
    }
    EXPECT_EQ(TokenLanguageFilter::cleaned("▁a▁b"), "ab");
}

TEST(TokenLanguageFilterTest, FilterTopK) {
    const std::map<std::int64_t, std::string> vocabulary = {{1, "▁hi"}, {2, "▁да"}, {3, "▁"}, {4, "▁нет"}};
    auto only = TokenLanguageFilter::filterTopK({1, 2}, {0, 0}, vocabulary, Script::cyrillic);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->tokenId, 2);
    EXPECT_FLOAT_EQ(only->probability, 0.5f);
    // Equal logits keep the earlier candidate; a bare mark is eligible.
    EXPECT_EQ(TokenLanguageFilter::filterTopK({2, 4}, {1, 1}, vocabulary, Script::cyrillic)->tokenId, 2);
    EXPECT_EQ(TokenLanguageFilter::filterTopK({1, 3}, {5, 1}, vocabulary, Script::cyrillic)->tokenId, 3);
    EXPECT_FALSE(TokenLanguageFilter::filterTopK({1}, {1}, vocabulary, Script::cyrillic));
    EXPECT_FALSE(TokenLanguageFilter::filterTopK({}, {}, vocabulary, Script::latin));
}

}  // namespace
}  // namespace tidewater
