#include "QuillaryParakeet/TranscriptLanguageCheck.hpp"

#include <gtest/gtest.h>

#include "QuillaryParakeet/ParakeetLanguages.hpp"

namespace {

using namespace quillary::parakeet;

// 45 characters of German.
const std::string kGerman = "Heute sprechen wir über Flüsse und ihre Städte";

struct CheckCase {
    const char* name;
    std::string expected;
    std::string text;
    std::map<std::string, double> hypotheses;
    bool looksLike;
};

class TranscriptLanguageCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(TranscriptLanguageCheckTest, ExpectedLanguageAmongTheLikeliest) {
    std::vector<std::pair<std::string, std::size_t>> asked;
    const auto hypotheses = [&](const std::string& text, std::size_t maximum) {
        asked.emplace_back(text, maximum);
        return GetParam().hypotheses;
    };
    EXPECT_EQ(TranscriptLanguageCheck::looksLike(GetParam().expected, GetParam().text, hypotheses),
              GetParam().looksLike);
    for (const auto& [text, maximum] : asked) {
        EXPECT_EQ(text, GetParam().text.substr(GetParam().text.find_first_not_of(" \n")));
        EXPECT_EQ(maximum, 5u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TranscriptLanguageCheckTest,
    testing::Values(
        CheckCase{"ThirtyNineCharactersPassWhateverTheyAre", "de", "Dies ist ein ziemlich kurzer Text, ja!!", {{"en", 1}}, true},
        CheckCase{"CharactersNotBytesAreCounted", "de", "Über Flüsse, Städte, Brücken: schön öde", {{"en", 1}}, true},
        CheckCase{"SpacesAroundDoNotCount", "de", "   \n" + kGerman.substr(0, 39) + "\n   ", {{"en", 1}}, true},
        CheckCase{"TheBaseOfTheCodeIsLookedFor", "de-AT", kGerman, {{"de", 0.7}, {"nl", 0.2}}, true},
        CheckCase{"ExactlyTheLowestProbability", "de", kGerman, {{"de", 0.15}}, true},
        CheckCase{"BelowTheLowestProbability", "de", kGerman, {{"de", 0.149}, {"en", 0.8}}, false},
        CheckCase{"AnotherLanguage", "de", kGerman, {{"en", 0.9}}, false},
        CheckCase{"NoHypotheses", "de", kGerman, {}, false},
        CheckCase{"ACodeWithoutABase", "-", kGerman, {{"en", 0.9}}, true},
        CheckCase{"AnEmptyCode", "", kGerman, {{"en", 0.9}}, true}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(TranscriptLanguageCheckTest, WithoutARecognizerOnlyShortTextsAreJudged) {
    EXPECT_TRUE(TranscriptLanguageCheck::looksLike("de", kGerman, {}));
}

TEST(ParakeetLanguagesTest, TwentyFiveCodesAndTheirNormalForm) {
    EXPECT_EQ(ParakeetLanguages::supported().size(), 25u);
    EXPECT_EQ(ParakeetLanguages::normalize(" DE-at\t"), "de");
    EXPECT_EQ(ParakeetLanguages::normalize("--fr-"), "fr");
    EXPECT_EQ(ParakeetLanguages::normalize("   "), std::nullopt);
    EXPECT_EQ(ParakeetLanguages::normalize("---"), std::nullopt);
    EXPECT_EQ(ParakeetLanguages::normalize(std::nullopt), std::nullopt);
    EXPECT_TRUE(ParakeetLanguages::supports("uk-UA"));
    EXPECT_FALSE(ParakeetLanguages::supports("bs")) << "the toolkit knows it, but it is not sent to Parakeet";
    EXPECT_FALSE(ParakeetLanguages::supports(std::nullopt));
}

}  // namespace
