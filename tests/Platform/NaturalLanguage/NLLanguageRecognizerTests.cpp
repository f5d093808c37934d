#include <gtest/gtest.h>

#include "Platform/NaturalLanguage/NLLanguageRecognizer.hpp"

namespace platform::naturallanguage {
namespace {

TEST(NLLanguageRecognizerTest, NamesTheLanguageOfATranscript) {
    struct Case {
        const char* text;
        const char* language;
    };
    const Case cases[] = {
        {"The committee met on Tuesday to discuss the budget for the coming year and agreed on most points.", "en"},
        {"Der Ausschuss hat sich am Dienstag getroffen, um über den Haushalt des kommenden Jahres zu sprechen.", "de"},
        {"Le comité s'est réuni mardi pour discuter du budget de l'année prochaine et s'est mis d'accord.", "fr"},
        {"委员会星期二开会讨论了明年的预算，并在大多数问题上达成了一致意见。我们会继续努力工作。", "zh"},
    };
    for (const Case& c : cases) {
        const auto hypotheses = NLLanguageRecognizer::languageHypotheses(c.text, 5);
        ASSERT_TRUE(hypotheses.contains(c.language)) << c.text;
        EXPECT_GE(hypotheses.at(c.language), 0.5) << c.text;
        EXPECT_LE(hypotheses.size(), 3u);
    }
}

TEST(NLLanguageRecognizerTest, NothingForNoTextOrBytesThatAreNotUTF8) {
    EXPECT_TRUE(NLLanguageRecognizer::languageHypotheses("", 5).empty());
    EXPECT_TRUE(NLLanguageRecognizer::languageHypotheses("caf\xe9 au lait", 5).empty());
    EXPECT_TRUE(NLLanguageRecognizer::languageHypotheses("The committee met on Tuesday to discuss.", 0).empty());
}

}  // namespace
}  // namespace platform::naturallanguage
