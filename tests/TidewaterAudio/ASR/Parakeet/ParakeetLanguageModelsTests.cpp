#include "TidewaterAudio/ASR/Parakeet/ParakeetLanguageModels.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;

// A family laid out like the v3 files the test bundles are written as.
ParakeetLanguageModelConfig family(bool withChoice) {
    return {.blankId = 8192,
            .repo = Repo::parakeetV3,
            .displayName = "Test family",
            .logCategory = "TestFamily",
            .preprocessorFile = "Preprocessor.mlmodelc",
            .encoderFile = "Encoder.mlmodelc",
            .decoderFile = "Decoder.mlmodelc",
            .vocabularyFile = "parakeet_vocab.json",
            .jointFile = "JointDecisionv3.mlmodelc",
            .supportsEncoderChoice = withChoice,
            .fp32EncoderFile = withChoice ? std::optional<std::string>("EncoderFP32.mlmodelc") : std::nullopt};
}

class ParakeetLanguageModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / fmt::format("language-models-{}-{}", ::getpid(), counter_++);
        folder_ = root_ / Repo(Repo::parakeetV3).folderName();
        fs::create_directories(folder_);
        ModelHub::setOfflineMode(true);
    }
    void TearDown() override {
        ModelHub::setOfflineMode(false);
        fs::remove_all(root_);
    }
    void touch(const std::string& name) { fs::create_directories(folder_ / name); }
    void writeVocabulary(const std::string& text) { std::ofstream(folder_ / "parakeet_vocab.json") << text; }

    static inline int counter_ = 0;
    fs::path root_;
    fs::path folder_;
};

TEST_F(ParakeetLanguageModelsTest, VocabularyForms) {
    writeVocabulary(R"(["a", "b", "c"])");
    EXPECT_EQ(ParakeetLanguageModels::loadVocabulary(family(false), folder_),
              (ParakeetLanguageModels::Vocabulary{{0, "a"}, {1, "b"}, {2, "c"}}));
    writeVocabulary(R"({"2": "two", "0": "zero", "x": "skip", "+1": "one"})");
    EXPECT_EQ(ParakeetLanguageModels::loadVocabulary(family(false), folder_),
              (ParakeetLanguageModels::Vocabulary{{0, "zero"}, {1, "one"}, {2, "two"}}));
    for (const char* refused : {"3", R"(["a", 1])", "not json"}) {
        writeVocabulary(refused);
        try {
            ParakeetLanguageModels::loadVocabulary(family(false), folder_);
            ADD_FAILURE() << refused;
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Failed to load ASR models: Failed to parse vocab.json - expected array or dictionary format");
        }
    }
    fs::remove(folder_ / "parakeet_vocab.json");
    try {
        ParakeetLanguageModels::loadVocabulary(family(false), folder_);
        ADD_FAILURE();
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.kind(), AsrModelsError::Kind::modelNotFound);
        EXPECT_NE(std::string(error.what()).find("'vocab.json'"), std::string::npos);
    }
}

TEST_F(ParakeetLanguageModelsTest, CompletenessAndEncoderChoice) {
    for (const char* name : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"})
        touch(name);
    EXPECT_FALSE(ParakeetLanguageModels::modelsExist(family(false), folder_));  // no vocabulary
    writeVocabulary("[]");
    EXPECT_TRUE(ParakeetLanguageModels::modelsExist(family(false), folder_));
    EXPECT_TRUE(ParakeetLanguageModels::modelsExist(family(true), folder_));  // one of the two encoders
    fs::remove_all(folder_ / "Encoder.mlmodelc");
    EXPECT_FALSE(ParakeetLanguageModels::modelsExist(family(true), folder_));

    EXPECT_EQ(ParakeetLanguageModels::chosenEncoder(family(true), false), "EncoderFP32.mlmodelc");
    EXPECT_EQ(ParakeetLanguageModels::chosenEncoder(family(true), true), "Encoder.mlmodelc");
    EXPECT_EQ(ParakeetLanguageModels::chosenEncoder(family(false), false), "Encoder.mlmodelc");
    auto noFP32 = family(true);
    noFP32.fp32EncoderFile.reset();
    EXPECT_EQ(ParakeetLanguageModels::chosenEncoder(noFP32, false), "Encoder.mlmodelc");
}

TEST_F(ParakeetLanguageModelsTest, CompleteFolderNeedsNoHubAndForceReplacesOnlyTheBundleFolder) {
    for (const char* name : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"})
        touch(name);
    writeVocabulary("[]");
    // Offline: any hub call would throw, so returning proves there was none.
    EXPECT_EQ(ParakeetLanguageModels::download(family(false), folder_, true, false, false), folder_);
    const fs::path neighbour = root_ / "other-models";
    fs::create_directories(neighbour);
    EXPECT_THROW(ParakeetLanguageModels::download(family(false), folder_, true, false, true), DownloadError);
    EXPECT_FALSE(fs::exists(folder_ / "Encoder.mlmodelc"));
    EXPECT_TRUE(fs::exists(neighbour));
}

TEST_F(ParakeetLanguageModelsTest, LoadsTheSetThroughTheHub) {
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/ASR/Parakeet/parakeet_models.py";
    audiotests::run(fmt::format("/usr/bin/python3 '{}' '{}'", script, folder_.string()));
    const auto set = ParakeetLanguageModels::load(family(false), folder_, true, std::nullopt);
    EXPECT_TRUE(set.preprocessor && set.encoder && set.decoder && set.joint);
    EXPECT_EQ(set.vocabulary.size(), 8192u);
    EXPECT_EQ(set.blankId, 8192);
    EXPECT_EQ(set.configuration.computeUnits, platform::coreml::MLComputeUnits::cpuAndNeuralEngine);
    // The fp32 encoder is not there: offline, the hub names it missing.
    EXPECT_THROW(ParakeetLanguageModels::load(family(true), folder_, false, std::nullopt), DownloadError);
}

}  // namespace
}  // namespace tidewater
