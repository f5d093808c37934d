#include <gtest/gtest.h>

#include "Qwen3ASR/Alignment/TextPreprocessor.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"

namespace qwen3asr {
namespace {

std::vector<std::string> surfaces(const std::vector<WordPair>& pairs) {
    std::vector<std::string> out;
    for (const WordPair& pair : pairs) out.push_back(pair.surface);
    return out;
}

std::vector<std::string> cleaned(const std::vector<WordPair>& pairs) {
    std::vector<std::string> out;
    for (const WordPair& pair : pairs) out.push_back(pair.cleaned);
    return out;
}

TEST(TextPreprocessorTest, SplitsLikeEachLanguageWrites) {
    struct Case {
        std::string text, language;
        std::vector<std::string> surfaces, cleaned;
    };
    const std::vector<Case> cases = {
        {"Hello, world!", "English", {"Hello,", "world!"}, {"Hello", "world"}},
        {"well - done", "English", {"well-", "done"}, {"well", "done"}},
        {"- done", "English", {"done"}, {"done"}},
        {"don't don\u2019t", "English", {"don't", "don\u2019t"}, {"don't", "dont"}},
        {"我们去了。", "Chinese", {"我", "们", "去", "了。"}, {"我", "们", "去", "了"}},
        {"「我", "Chinese", {"「我"}, {"我"}},
        {"用iPhone拍", "Chinese", {"用", "iPhone", "拍"}, {"用", "iPhone", "拍"}},
        {"Hello 世界", "Portuguese", {"Hello", "世", "界"}, {"Hello", "世", "界"}},
        {"   ...  ", "English", {}, {}},
        {"", "English", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<WordPair> pairs = TextPreprocessor::splitIntoWordPairs(c.text, c.language);
        EXPECT_EQ(surfaces(pairs), c.surfaces) << c.text;
        EXPECT_EQ(cleaned(pairs), c.cleaned) << c.text;
    }
}

TEST(TextPreprocessorTest, UnspacedScriptsUseDictionaryWordBreaks) {
    for (const char* language : {"Japanese", "ja", "JAPANESE"}) {
        std::vector<WordPair> pairs = TextPreprocessor::splitIntoWordPairs("私は東京に行きました。", language);
        ASSERT_GT(pairs.size(), 2u) << language;
        EXPECT_EQ(pairs.back().surface.substr(pairs.back().surface.size() - 3), "。") << language;
        EXPECT_EQ(pairs.back().cleaned.find("。"), std::string::npos);
    }
    std::vector<WordPair> korean = TextPreprocessor::splitIntoWordPairs("안녕하세요, 세계", "ko");
    EXPECT_EQ(surfaces(korean), (std::vector<std::string>{"안녕하세요,", "세계"}));
    EXPECT_GT(TextPreprocessor::splitIntoWordPairs("สวัสดีครับ", "Thai").size(), 1u);
    EXPECT_EQ(TextPreprocessor::nlLanguageForUnspaced("th"), "th");
    EXPECT_EQ(TextPreprocessor::nlLanguageForUnspaced("myanmar (burmese)"), "my");
    EXPECT_EQ(TextPreprocessor::nlLanguageForUnspaced("portuguese"), std::nullopt);
}

TEST(TextPreprocessorTest, CleaningKeepsLettersMarksNumbersAndTheApostrophe) {
    EXPECT_EQ(TextPreprocessor::cleanToken("«Ça-va?»"), "Çava");
    EXPECT_EQ(TextPreprocessor::cleanToken("e\u0301t\u00e9 3\u00bd"), "e\u0301t\u00e93\u00bd");
    EXPECT_EQ(TextPreprocessor::cleanToken("#$%"), "");
}

TEST(TextPreprocessorTest, SlotsEncloseEveryWord) {
    auto tokenizer = testing::loadTokenizer();
    SlottedText slotted = TextPreprocessor::prepareForAlignment("Hello, world!", *tokenizer, "English");
    const std::vector<int> hello = tokenizer->encode("Hello"), world = tokenizer->encode("world");
    std::vector<int> expected = {151705};
    expected.insert(expected.end(), hello.begin(), hello.end());
    expected.push_back(151705);
    expected.push_back(151705);
    expected.insert(expected.end(), world.begin(), world.end());
    expected.push_back(151705);
    EXPECT_EQ(slotted.tokenIds, expected);
    const std::size_t k = hello.size(), m = world.size();
    EXPECT_EQ(slotted.timestampPositions, (std::vector<std::size_t>{0, k + 1, k + 2, k + m + 3}));
    EXPECT_EQ(slotted.words, (std::vector<std::string>{"Hello,", "world!"}));

    SlottedText rest = slotted.suffix(1);
    EXPECT_EQ(rest.words, (std::vector<std::string>{"world!"}));
    EXPECT_EQ(rest.timestampPositions, (std::vector<std::size_t>{0, m + 1}));
    EXPECT_EQ(rest.tokenIds.size(), m + 2);
    EXPECT_TRUE(slotted.suffix(2).words.empty());
    EXPECT_TRUE(TextPreprocessor::prepareForAlignment(" ... ", *tokenizer, "English").tokenIds.empty());
}

}  // namespace
}  // namespace qwen3asr
