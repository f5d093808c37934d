#include "QuillaryCore/Correction/TranscriptGlossaryCorrector.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Correction/StringDistance.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"

using namespace quillary;
using Level = TranscriptGlossaryCorrector::Level;

namespace {

EpisodeGlossary glossaryOf(std::vector<std::string> texts) {
    EpisodeGlossary glossary;
    for (auto& text : texts) glossary.terms.push_back({std::move(text), "title"});
    return glossary;
}

struct Corrected {
    std::string text;
    std::vector<std::pair<std::string, std::string>> replacements;
};

Corrected correctText(Level level, const std::vector<std::string>& glossary, const std::string& text) {
    Corrected out;
    auto segments = TranscriptGlossaryCorrector(level).correct(
        {TranscriptionSegment{0, 1, text, std::nullopt, std::nullopt, std::nullopt}}, glossaryOf(glossary),
        [&](const std::string& from, const std::string& to) { out.replacements.emplace_back(from, to); });
    out.text = segments.at(0).text;
    return out;
}

bool loggedDebug(const std::string& message, const std::string& token) {
    for (const auto& line : LogStore::shared().snapshot()) {
        if (line.message != message) continue;
        for (const auto& [key, value] : line.context) {
            if (key == "token" && value == token) return true;
        }
    }
    return false;
}

}  // namespace

TEST(TranscriptGlossaryCorrector, CaseTable) {
    struct Case {
        Level level;
        std::vector<std::string> glossary;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {Level::conservative, {"Kubernetes"}, "we use Cubernetes daily", "we use Kubernetes daily"},
        {Level::conservative, {"Kubernetes"}, "KUBERNETES and kubernetes", "KUBERNETES and kubernetes"},
        {Level::conservative, {"Tom"}, "Tam said", "Tom said"},
        {Level::conservative, {"Tom"}, "Dam said", "Dam said"},
        {Level::conservative, {"The"}, "the thee", "the thee"},
        {Level::conservative, {"Anna Lena"}, "Ana,  Lena sagt", "Anna Lena sagt"},
        {Level::conservative, {"Gerald"}, "Jerald kam", "Jerald kam"},
        {Level::aggressive, {"Gerald"}, "Jerald kam", "Gerald kam"},
        {Level::conservative, {"Meier", "Maier"}, "Mier", "Maier"},
        {Level::off, {"Kubernetes"}, "Cubernetes", "Cubernetes"},
        {Level::conservative, {"Zeid"}, "Zeit", "Zeit"},  // a common word is never touched
        {Level::conservative, {"Zeid"}, "Zeyd", "Zeid"},
    };
    for (const auto& c : cases) EXPECT_EQ(correctText(c.level, c.glossary, c.text).text, c.expected) << c.text;
}

TEST(TranscriptGlossaryCorrector, LogsEachReplacementAndConsumesThePair) {
    auto result = correctText(Level::conservative, {"Anna Lena", "Lena"}, "Ana Lehna und Lina");
    EXPECT_EQ(result.text, "Anna Lena und Lena");
    EXPECT_EQ(result.replacements,
              (std::vector<std::pair<std::string, std::string>>{{"Ana Lehna", "Anna Lena"}, {"Lina", "Lena"}}));
    EXPECT_TRUE(correctText(Level::off, {"Kubernetes"}, "Cubernetes").replacements.empty());
}

TEST(TranscriptGlossaryCorrector, LogsRejectedShortTokens) {
    correctText(Level::conservative, {"Tom"}, "Dam");
    EXPECT_TRUE(loggedDebug("Rejected short-token fuzzy match", "Dam"));
    correctText(Level::conservative, {"Tom"}, "Aye");
    EXPECT_TRUE(loggedDebug("Rejected fuzzy match: token phonetic code too short", "Aye"));
}

TEST(TranscriptGlossaryCorrector, KeepsEveryOtherFieldOfTheSegment) {
    std::vector<TranscriptionSegment> input = {TranscriptionSegment{1, 2, "Cubernetes", 0.1, -0.5, 3},
                                               TranscriptionSegment{2, 3, "nothing here", 0.2, -0.1, 1}};
    auto output = TranscriptGlossaryCorrector(Level::conservative).correct(input, glossaryOf({"Kubernetes"}), nullptr);
    TranscriptionSegment expected = input[0];
    expected.text = "Kubernetes";
    EXPECT_EQ(output, (std::vector<TranscriptionSegment>{expected, input[1]}));
}

TEST(TranscriptGlossaryCorrector, LevelsFromSettingsText) {
    EXPECT_EQ(correctionLevelFromRawValue("aggressive"), Level::aggressive);
    EXPECT_EQ(correctionLevelFromRawValue("Conservative"), std::nullopt);
}

TEST(StringDistance, BoundedLevenshtein) {
    EXPECT_EQ(StringDistance::levenshtein("Müller", "muller", 1), 0);
    EXPECT_EQ(StringDistance::levenshtein("kitten", "sitting", 3), 3);
    EXPECT_EQ(StringDistance::levenshtein("kitten", "sitting", 2), 3);
    EXPECT_EQ(StringDistance::levenshtein("a", "abcdef", 2), 3);
    EXPECT_EQ(StringDistance::levenshtein("", "ab", 2), 2);
    EXPECT_EQ(StringDistance::levenshtein("abc", "", 2), 3);
    EXPECT_EQ(StringDistance::levenshtein("e\u0301a", "éb", 1), 1);  // one character, not two scalars
    EXPECT_EQ(StringDistance::levenshtein("👍🏽x", "👍🏽y", 1), 1);
}
