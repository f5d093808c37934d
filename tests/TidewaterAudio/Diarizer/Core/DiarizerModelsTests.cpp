#include "TidewaterAudio/Diarizer/Core/DiarizerModels.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Diarizer/Core/DiarizerModelBundles.hpp"

namespace {

namespace fs = std::filesystem;
using platform::coreml::MLComputeUnits;
using tidewater::DiarizerModels;

// Sets or clears an environment variable for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(DiarizerModelsTest, TheDefaultConfigurationFollowsTheCIVariable) {
    {
        const ScopedVariable ci("CI", "");
        EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    }
    const ScopedVariable none("CI", nullptr);
    const auto configuration = DiarizerModels::defaultConfiguration();
    EXPECT_EQ(configuration.computeUnits, MLComputeUnits::all);
    EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(DiarizerModels::requiredModelNames(),
              (std::set<std::string>{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}));
}

TEST(DiarizerModelsTest, LocalBundlesLoadWithTheirDeclaredShapes) {
    const testsupport::TempDir folder;
    diarizertests::writeDiarizerBundles(folder.path());
    const DiarizerModels models =
        DiarizerModels::load(folder / "pyannote_segmentation.mlmodelc", folder / "wespeaker_v2.mlmodelc");
    ASSERT_TRUE(models.segmentationModel && models.embeddingModel);
    EXPECT_GE(models.compilationDuration, 0.0);
    const auto& segments = models.segmentationModel->modelDescription().outputDescriptionsByName.at("segments");
    EXPECT_EQ(segments.multiArrayConstraint->shape, (std::vector<std::int64_t>{1, 589, 7}));
    EXPECT_EQ(models.embeddingModel->inputNames(), (std::set<std::string>{"mask", "waveform"}));
    EXPECT_ANY_THROW(DiarizerModels::load(folder / "missing.mlmodelc", folder / "wespeaker_v2.mlmodelc"));
}

TEST(DiarizerModelsTest, TheHubRoadLoadsACachedSetWithoutDownloading) {
    const fs::path root = tidewater::MLModelConfigurationUtils::defaultModelsDirectory();
    const bool rootExisted = fs::exists(root);
    const fs::path cache = DiarizerModels::defaultModelsDirectory();
    diarizertests::writeDiarizerBundles(cache);
    tidewater::ModelHub::setOfflineMode(true);
    const auto models = DiarizerModels::downloadIfNeeded();
    const auto again = DiarizerModels::load(cache);
    tidewater::ModelHub::setOfflineMode(false);
    // Other suites expect the test home without a model cache.
    fs::remove_all(rootExisted ? cache : root);
    EXPECT_TRUE(models.segmentationModel && models.embeddingModel);
    EXPECT_TRUE(again.segmentationModel && again.embeddingModel);
}

TEST(DiarizerModelsTest, AFolderOutsideTheModelCacheIsRefused) {
    const testsupport::TempDir folder;
    diarizertests::writeDiarizerBundles(folder / "speaker-diarization-coreml");
    for (const fs::path& outside : {folder / "speaker-diarization-coreml", fs::path("/"),
                                    tidewater::MLModelConfigurationUtils::defaultModelsDirectory(),
                                    tidewater::MLModelConfigurationUtils::defaultModelsDirectory() / ".." / "x"}) {
        try {
            DiarizerModels::download(outside);
            ADD_FAILURE() << outside << " was used";
        } catch (const tidewater::DiarizerError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr("lies outside the model cache")) << outside;
        }
    }
    EXPECT_TRUE(fs::exists(folder / "speaker-diarization-coreml" / "wespeaker_v2.mlmodelc"));
}

}  // namespace
