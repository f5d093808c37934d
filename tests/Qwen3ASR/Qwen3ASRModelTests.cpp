#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Qwen3ASR/Model/ASRModelSize.hpp"
#include "Qwen3ASR/Model/AudioWindows.hpp"
#include "Qwen3ASR/Model/LanguageNames.hpp"
#include "Qwen3ASR/Model/Qwen3ASRMemory.hpp"
#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace mlx = platform::mlx;
using audiocommon::AudioModelError;
using testsupport::TempDir;

std::vector<float> noise(std::size_t count, unsigned seed, float level = 0.1f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-level, level);
    std::vector<float> samples(count);
    for (float& s : samples) s = uniform(random);
    return samples;
}

TEST(ASRModelSizeTest, SizeAndBitsComeFromTheId) {
    struct Case {
        const char* id;
        ASRModelSize size;
        int bits;
    };
    for (const Case& c : std::vector<Case>{{"Brennholt/Qwen3-ASR-0.6B-MLX-4bit", ASRModelSize::small, 4},
                                           {"Brennholt/Qwen3-ASR-0.6B-MLX-8bit", ASRModelSize::small, 8},
                                           {"someone/qwen3-asr-1.7b-8-bit", ASRModelSize::large, 8},
                                           {"Brennholt/Qwen3-ASR-1.7B-MLX-4BIT", ASRModelSize::large, 4},
                                           {"Brennholt/Qwen3-ASR-1.7B", ASRModelSize::large, 8},
                                           {"Brennholt/Qwen3-ASR-0.6B", ASRModelSize::small, 4}}) {
        EXPECT_EQ(ASRModelSizes::detect(c.id), c.size) << c.id;
        EXPECT_EQ(ASRModelSizes::detectBits(c.id), c.bits) << c.id;
    }
    EXPECT_EQ(ASRModelSizes::textConfig(ASRModelSize::large, 8), TextDecoderConfig::large8bit());
    EXPECT_EQ(ASRModelSizes::textConfig(ASRModelSize::small), TextDecoderConfig::small());
    EXPECT_EQ(ASRModelSizes::audioConfig(ASRModelSize::large), Qwen3AudioEncoderConfig::large());
    EXPECT_EQ(ASRModelSizes::defaultModelId(ASRModelSize::large), Qwen3ASRModel::largeModelId);
}

TEST(Qwen3ASRModelTest, TextAfterTheMarker) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"language English<asr_text> Hello there. ", "Hello there."},
        {"language English<asr_text>\nHello", "\nHello"},
        {"<asr_text>\t\u00a0Hi\u3000", "Hi"},
        {"no marker here ", "no marker here "},
        {"a<asr_text>b<asr_text>c", "b<asr_text>c"},
    };
    for (const auto& [decoded, text] : cases) EXPECT_EQ(Qwen3ASRModel::textAfterASRMarker(decoded), text) << decoded;
}

TEST(Qwen3ASRModelTest, LongInputsSwitchOnTheNgramRule) {
    Qwen3DecodingOptions options;
    EXPECT_EQ(Qwen3ASRModel::effectiveNoRepeatNgramSize(options, 10.0), 0);
    EXPECT_EQ(Qwen3ASRModel::effectiveNoRepeatNgramSize(options, 15.0), 0);
    EXPECT_EQ(Qwen3ASRModel::effectiveNoRepeatNgramSize(options, 15.01), 3);
    options.noRepeatNgramSize = 2;
    EXPECT_EQ(Qwen3ASRModel::effectiveNoRepeatNgramSize(options, 60.0), 2);
    options.noRepeatNgramSize = 0;
    options.longInputNoRepeatNgramSize = 0;
    EXPECT_EQ(Qwen3ASRModel::effectiveNoRepeatNgramSize(options, 60.0), 0);
}

TEST(LanguageNamesTest, CodesBecomeTheNamesTheModelExpects) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"en", "English"},     {"pt-BR", "Portuguese"}, {"zh_Hant", "Chinese"}, {"yue", "Cantonese"},
        {"JA", "Japanese"},    {"English", "English"},  {"Japanese", "Japanese"}, {"", ""},
        {"x1", "x1"},          {"qqq", "qqq"}};
    for (const auto& [given, name] : cases) EXPECT_EQ(LanguageNames::modelLanguageName(given), name) << given;
}

TEST(AudioWindowsTest, WindowsCoverTheAudioAndCutWhereItIsQuiet) {
    EXPECT_EQ(AudioWindows::split(std::vector<float>(16000 * 10, 0.1f), 16000).size(), 1u);
    std::vector<float> audio = noise(16000 * 70, 1, 0.5f);
    // A quiet stretch at 27 s: the first cut lands inside it.
    for (std::size_t i = 16000 * 27; i < 16000 * 27 + 3200; ++i) audio[i] = 0.0f;
    auto windows = AudioWindows::split(audio, 16000);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows.front().first, 0);
    EXPECT_GE(windows[0].second, 16000 * 27);
    EXPECT_LE(windows[0].second, 16000 * 27 + 3200);
    for (std::size_t i = 1; i < windows.size(); ++i) EXPECT_EQ(windows[i].first, windows[i - 1].second);
    for (const auto& [start, end] : windows) EXPECT_LE(end - start, 16000 * 30);
    EXPECT_EQ(windows.back().second, static_cast<std::int64_t>(audio.size()));
}

TEST(Qwen3ASRMemoryTest, WarningAndSnapshotTexts) {
    const std::string warning = Qwen3ASRMemory::largeRAMWarning(16ull << 30);
    EXPECT_EQ(warning.substr(0, warning.find('\n')), "[Qwen3ASR] Warning: loading 1.7B variant on 16 GB Mac.");
    EXPECT_NE(warning.find("<24 GB systems"), std::string::npos);
    EXPECT_EQ(Qwen3ASRMemory::formatSnapshot({3u << 20, 0, 10u << 20}, "pre-load"),
              "[Qwen3ASR][mem] pre-load: active=3 MB cache=0 MB peak=10 MB");
}

class Qwen3ASRModelFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        echoFolder = std::make_unique<TempDir>();
        hello = testing::loadTokenizer()->getTokenId("Hello").value();
        testing::writeModelWeights(echoFolder->path(), "echo", 3, hello);
        testing::writeTokenizerFiles(echoFolder->path());
        randomFolder = std::make_unique<TempDir>();
        testing::writeModelWeights(randomFolder->path(), "recognizer", 4);
        testing::writeTokenizerFiles(randomFolder->path());
    }
    static void TearDownTestSuite() {
        echoFolder.reset();
        randomFolder.reset();
    }

    static std::shared_ptr<Qwen3ASRModel> load(const TempDir& folder) {
        return Qwen3ASRModel::fromFolder("test/tiny", folder.path(), testing::tinyEncoderConfig(),
                                         testing::tinyDecoderConfig());
    }

    static inline std::unique_ptr<TempDir> echoFolder, randomFolder;
    static inline int hello = 0;
};

TEST_F(Qwen3ASRModelFolderTest, PromptLayoutAroundTheAudio) {
    auto model = load(*echoFolder);
    auto encode = [&](const std::string& text) {
        std::vector<int> ids = model->tokenizer()->encode(text);
        return std::vector<std::int32_t>(ids.begin(), ids.end());
    };
    std::vector<std::int32_t> expected = {151644, 8948, 198};
    for (std::int32_t id : encode("Names: Zezud")) expected.push_back(id);
    for (std::int32_t id : {151645, 198, 151644, 872, 198, 151669, 151676, 151676, 151676, 151670, 151645, 198, 151644,
                            77091, 198})
        expected.push_back(id);
    for (std::int32_t id : encode("language Portuguese")) expected.push_back(id);
    expected.push_back(151704);
    EXPECT_EQ(model->buildPrompt(3, "Names: Zezud", "pt-BR"), expected);

    std::vector<std::int32_t> bare = model->buildPrompt(1, std::string(), std::nullopt);
    EXPECT_EQ(bare, (std::vector<std::int32_t>{151644, 8948, 198, 151645, 198, 151644, 872, 198, 151669, 151676, 151670,
                                               151645, 198, 151644, 77091, 198, 151704}));
}

TEST_F(Qwen3ASRModelFolderTest, TranscribesThroughEncoderAndDecoder) {
    auto model = load(*echoFolder);
    EXPECT_EQ(model->transcribe(noise(48000, 2), 16000, std::string("English")), "Hello");
    EXPECT_EQ(model->transcribe(noise(44100 * 2, 3), 44100, std::nullopt), "Hello");
    EXPECT_EQ(model->transcribe(noise(48000, 2), 16000, std::nullopt, 0, std::nullopt), "");
    EXPECT_EQ(model->transcribe(std::vector<float>(100, 0.0f), 16000, std::nullopt), "");
    EXPECT_GT(model->memoryFootprint(), 0);
    model->unload();
    EXPECT_FALSE(model->isLoaded());
    EXPECT_EQ(model->memoryFootprint(), 0);
    EXPECT_THROW(model->transcribe(noise(16000, 2), 16000, std::nullopt), AudioModelError);
}

TEST_F(Qwen3ASRModelFolderTest, TwentyFiveMinutesAreTranscribedToTheEnd) {
    auto model = load(*echoFolder);
    const std::vector<float> audio = noise(16000 * 60 * 25, 9);
    const std::string text = model->transcribe(audio, 16000, std::nullopt);
    const std::size_t windows = AudioWindows::split(audio, 16000, Qwen3ASRModel::windowSeconds).size();
    ASSERT_GE(windows, 50u);
    std::string expected = "Hello";
    for (std::size_t i = 1; i < windows; ++i) expected += " Hello";
    EXPECT_EQ(text, expected);
}

TEST_F(Qwen3ASRModelFolderTest, FailuresAreErrorsNeverText) {
    // A text that outgrows its budget is refused rather than cut.
    auto model = load(*randomFolder);
    EXPECT_THROW(model->transcribe(noise(16000, 5), 16000, std::nullopt, 2, std::nullopt), AudioModelError);

    Qwen3ASRModel bare(testing::tinyEncoderConfig(), testing::tinyDecoderConfig());
    EXPECT_THROW(bare.transcribe(noise(16000, 5), 16000, std::nullopt), AudioModelError);

    TempDir noVocab;
    testing::writeModelWeights(noVocab.path(), "recognizer", 4);
    try {
        load(noVocab);
        ADD_FAILURE() << "loaded";
    } catch (const AudioModelError& error) {
        EXPECT_EQ(error.kind(), AudioModelError::Kind::modelLoadFailed);
        EXPECT_NE(std::string(error.what()).find("vocab.json"), std::string::npos);
    }
    TempDir noDecoder;
    testing::writeTokenizerFiles(noDecoder.path());
    mlx::saveSafetensors(noDecoder / "model.safetensors", {{"audio_tower.ln_post.bias", mlx::zeros({32})}});
    EXPECT_THROW(load(noDecoder), AudioModelError);
}

}  // namespace
}  // namespace qwen3asr
