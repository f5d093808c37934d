#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TidewaterAudio/Repo.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;

class AsrModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / fmt::format("asr-models-{}-{}", ::getpid(), counter_++);
        versionFolder_ = root_ / Repo(Repo::parakeetV3).folderName();
        fs::create_directories(versionFolder_);
        ModelHub::setOfflineMode(true);
    }
    void TearDown() override {
        ModelHub::setOfflineMode(false);
        fs::remove_all(root_);
    }
    void writeCompleteFolder() {
        for (const char* bundle : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"})
            fs::create_directories(versionFolder_ / bundle);
        std::ofstream(versionFolder_ / "parakeet_vocab.json") << "[]";
    }

    static inline int counter_ = 0;
    fs::path root_;
    fs::path versionFolder_;
};

TEST_F(AsrModelsTest, CompleteFolderNeedsNoHub) {
    EXPECT_FALSE(AsrModels::modelsExist(versionFolder_, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    writeCompleteFolder();
    EXPECT_TRUE(AsrModels::modelsExist(versionFolder_, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    fs::remove(versionFolder_ / "parakeet_vocab.json");
    EXPECT_FALSE(AsrModels::modelsExist(versionFolder_, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    writeCompleteFolder();
    EXPECT_EQ(AsrModels::download(versionFolder_, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8),
              versionFolder_);
}

TEST_F(AsrModelsTest, ForceRemovesOnlyTheVersionFolder) {
    writeCompleteFolder();
    const fs::path neighbour = root_ / "other-models";
    fs::create_directories(neighbour);
    // Offline, the fresh fetch fails once the folder is gone.
    EXPECT_ANY_THROW(AsrModels::download(versionFolder_, true, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    EXPECT_FALSE(fs::exists(versionFolder_ / "Encoder.mlmodelc"));
    EXPECT_TRUE(fs::exists(neighbour));
}

TEST_F(AsrModelsTest, ForceRefusesAVersionFolderThatLeadsOutside) {
    const fs::path outside = root_.string() + "-outside";
    fs::create_directories(outside / "keep");
    fs::remove_all(versionFolder_);
    fs::create_directory_symlink(outside, versionFolder_);
    try {
        AsrModels::download(versionFolder_, true, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
        FAIL();
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.kind(), AsrModelsError::Kind::downloadFailed);
    }
    EXPECT_TRUE(fs::exists(outside / "keep"));
    fs::remove_all(outside);
}

TEST(AsrModelsVocabularyTest, BothForms) {
    EXPECT_EQ(AsrModels::parseVocabulary(R"(["a", "▁b"])"), (AsrModels::Vocabulary{{0, "a"}, {1, "▁b"}}));
    EXPECT_EQ(AsrModels::parseVocabulary(R"({"0": "a", "+1": "b", "-2": "c", "x": "d"})"),
              (AsrModels::Vocabulary{{0, "a"}, {1, "b"}, {-2, "c"}}));
    EXPECT_TRUE(AsrModels::parseVocabulary("[]").empty());
    EXPECT_TRUE(AsrModels::parseVocabulary("{}").empty());
}

TEST_F(AsrModelsTest, VocabularyFileErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{R"(["a", 3])", "Failed to load ASR models: Vocabulary file has unexpected format"},
                          Case{R"({"0": 1})", "Failed to load ASR models: Vocabulary file has unexpected format"},
                          Case{"\"a\"", "Failed to load ASR models: Vocabulary file has unexpected format"},
                          Case{"not json", "Failed to load ASR models: Vocabulary parsing failed"}}) {
        std::ofstream(versionFolder_ / "parakeet_vocab.json") << c.text;
        try {
            AsrModels::loadVocabulary(versionFolder_, AsrModelVersion::v3);
            ADD_FAILURE() << c.text;
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.text;
        }
    }
    fs::remove(versionFolder_ / "parakeet_vocab.json");
    try {
        AsrModels::loadVocabulary(versionFolder_, AsrModelVersion::v3);
        ADD_FAILURE();
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.kind(), AsrModelsError::Kind::modelNotFound);
    }
}

TEST_F(AsrModelsTest, PathNamesTheVersionElseV3) {
    writeCompleteFolder();
    EXPECT_TRUE(AsrModels::modelsExist(versionFolder_));
    EXPECT_TRUE(AsrModels::modelsExist(root_ / "unnamed"));  // reads the v3 folder beside it
    const fs::path japanese = root_ / Repo(Repo::parakeetJa).folderName();
    fs::create_directories(japanese);
    EXPECT_FALSE(AsrModels::modelsExist(japanese));
    for (const char* bundle : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"})
        fs::create_directories(japanese / bundle);
    std::ofstream(japanese / "vocab.json") << "[]";
    EXPECT_TRUE(AsrModels::modelsExist(japanese));
}

TEST(AsrModelsConfigurationTest, OptimizedConfigurationFollowsCI) {
    const char* given = std::getenv("CI");
    const std::optional<std::string> before = given ? std::optional<std::string>(given) : std::nullopt;
    ::setenv("CI", "", 1);
    auto configuration = AsrModels::optimizedConfiguration(false);
    EXPECT_EQ(configuration.computeUnits, platform::coreml::MLComputeUnits::cpuOnly);
    EXPECT_FALSE(configuration.allowLowPrecisionAccumulationOnGPU);
    ::unsetenv("CI");
    configuration = AsrModels::optimizedConfiguration(true);
    EXPECT_EQ(configuration.computeUnits, platform::coreml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
    if (before) ::setenv("CI", before->c_str(), 1);
}

TEST(AsrModelsErrorTest, Descriptions) {
    EXPECT_EQ(std::string(AsrModelsError::modelCompilationFailed("x").what()),
              "Failed to compile ASR models: x. Try deleting the models and re-downloading.");
    EXPECT_EQ(std::string(AsrModelsError::modelNotFound("Decoder.mlmodelc", "/m/Decoder.mlmodelc").what()),
              "ASR model 'Decoder.mlmodelc' not found at: /m/Decoder.mlmodelc");
}

}  // namespace
}  // namespace tidewater
