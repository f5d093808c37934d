#include <gtest/gtest.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/WhisperTokenizerWrapper.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "Susurrant/Utilities/StringExtensions.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;
namespace vocab = susurrant::testing;

class WhisperTokenizerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TempDir>();
        vocab::writeEnglishWhisperTokenizer(folder->path());
        tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {folder->path()});
    }
    static void TearDownTestSuite() {
        tokenizer.reset();
        folder.reset();
    }
    std::vector<int> ids(const std::string& text) const { return tokenizer->encode(text); }

    static inline std::unique_ptr<testsupport::TempDir> folder;
    static inline std::shared_ptr<const WhisperTokenizer> tokenizer;
};

TEST_F(WhisperTokenizerTest, SpecialTokensComeFromTheVocabulary) {
    const SpecialTokens& tokens = tokenizer->specialTokens();
    EXPECT_EQ(tokens.endToken, vocab::kEndOfText);
    EXPECT_EQ(tokens.specialTokenBegin, vocab::kEndOfText);
    EXPECT_EQ(tokens.startOfTranscriptToken, vocab::kStartOfTranscript);
    EXPECT_EQ(tokens.englishToken, vocab::kEnglish);
    EXPECT_EQ(tokens.transcribeToken, vocab::kTranscribe);
    EXPECT_EQ(tokens.translateToken, vocab::kTranslate);
    EXPECT_EQ(tokens.startOfPreviousToken, vocab::kStartOfPrevious);
    EXPECT_EQ(tokens.noSpeechToken, vocab::kNoSpeech);
    EXPECT_EQ(tokens.noTimestampsToken, vocab::kNoTimestamps);
    EXPECT_EQ(tokens.timeTokenBegin, vocab::kTimeBegin);
    EXPECT_EQ(tokens.whitespaceToken, 220);
}

TEST_F(WhisperTokenizerTest, LanguageTokensAreAllAboveTheSpecialBegin) {
    const auto& languages = tokenizer->allLanguageTokens();
    EXPECT_EQ(languages.size(), 99u);
    EXPECT_EQ(*languages.begin(), vocab::kEnglish);
    EXPECT_GT(*languages.begin(), tokenizer->specialTokens().specialTokenBegin);
    EXPECT_EQ(Constants::languages().size(), 112u);
    EXPECT_EQ(Constants::languageCodes().size(), 100u);
}

TEST_F(WhisperTokenizerTest, MissingStartOfPreviousFallsBackToTheFixedId) {
    testsupport::TempDir other;
    vocab::writeEnglishWhisperTokenizer(other.path(), false);
    auto without = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {other.path()});
    EXPECT_EQ(without->specialTokens().startOfPreviousToken, 50361);
    EXPECT_EQ(without->specialTokens().startOfTranscriptToken, vocab::kStartOfTranscript);
}

TEST_F(WhisperTokenizerTest, SplitToWordTokensCases) {
    const int hello = ids(" Hello")[0];
    const int world = ids(" world")[0];
    const int comma = ids(",")[0];
    const int bang = ids("!")[0];
    const std::vector<int> unbelievable = ids(" Susurrantly");
    ASSERT_GT(unbelievable.size(), 1u) << "the case needs a word of several ids";
    std::vector<int> joined = {hello};
    joined.insert(joined.end(), unbelievable.begin(), unbelievable.end());
    const std::vector<int> clef = ids(" 𝄞");  // four bytes, more than one id
    ASSERT_GT(clef.size(), 2u);  // the space, then the bytes of the character

    struct Case {
        const char* name;
        std::vector<int> tokens;
        std::vector<std::string> words;
        std::vector<std::vector<int>> wordTokens;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, {}},
        {"punctuation starts words", {hello, world, comma, bang}, {" Hello", " world", ",", "!"},
         {{hello}, {world}, {comma}, {bang}}},
        {"continuation joins", joined, {" Hello", " Susurrantly"}, {{hello}, unbelievable}},
        {"timestamp in the middle", {hello, vocab::kTimeBegin + 5, world}, {" Hello", "<|0.10|>", " world"},
         {{hello}, {vocab::kTimeBegin + 5}, {world}}},
        {"incomplete last character", {hello, clef[1]}, {" Hello"}, {{hello}}},
    };
    for (const Case& c : cases) {
        WordTokens split = tokenizer->splitToWordTokens(c.tokens);
        EXPECT_EQ(split.words, c.words) << c.name;
        EXPECT_EQ(split.wordTokens, c.wordTokens) << c.name;
    }
}

TEST_F(WhisperTokenizerTest, UnspacedScriptsSplitAtCharacters) {
    const std::vector<int> tokens = ids("你好世界");
    WordTokens split = tokenizer->splitToWordTokens(tokens);
    std::string rejoined;
    for (const auto& word : split.words) rejoined += word;
    EXPECT_EQ(rejoined, "你好世界");
    EXPECT_EQ(split.words.size(), 4u);
}

TEST(WhisperTokenizerLoading, TokenizerFolderIsUsedWithoutDownload) {
    testsupport::TempDir base;
    vocab::writeEnglishWhisperTokenizer(base.path());
    std::vector<std::string> lines;
    Logging::updateLogLevel(Logging::LogLevel::debug);
    Logging::updateCallback([&](const std::string& line) { lines.push_back(line); });
    auto tokenizer = ModelUtilities::loadTokenizer(ModelVariant::base, base.path());
    Logging::updateLogLevel(Logging::LogLevel::none);
    Logging::updateCallback(nullptr);

    auto* wrapper = dynamic_cast<const WhisperTokenizerWrapper*>(tokenizer.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->tokenizerFolder(), base.path());
    const std::string hubFile = (base.path() / "models" / "openai" / "whisper-base" / "tokenizer.json").string();
    const std::vector<std::string> expected = {
        "Checking for local tokenizer at " + hubFile + " - not found",
        "Checking for local tokenizer at " + (base.path() / "tokenizer.json").string() + " - found",
        "Found local tokenizer at " + base.path().string(),
        "Loading tokenizer from " + base.path().string(),
    };
    EXPECT_EQ(lines, expected);
}

TEST(WhisperStringExtensions, TrimmingAndNormalising) {
    EXPECT_EQ(trimmingSpecialTokenCharacters("<|en|>"), "en");
    EXPECT_EQ(trimmingSpecialTokenCharacters("a|b"), "a|b");
    EXPECT_EQ(trimmingSpecialTokenCharacters("<||>"), "");
    EXPECT_EQ(normalized("Hello-World, it's  ME!"), "hello world its me");
    EXPECT_EQ(normalized("  Ça   va?  "), "ça va");
}

}  // namespace
}  // namespace susurrant
