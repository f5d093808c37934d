#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Susurrant/Core/Models/AudioEncoderInput.hpp"
#include "Susurrant/Core/Models/MelSpectrogramOutput.hpp"
#include "Susurrant/Core/Models/TextDecoderInput.hpp"
#include "Susurrant/Core/Models/TextDecoderOutput.hpp"
#include "Susurrant/Core/WhisperMLModel.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using hollowfen::ModelState;
using platform::coreml::MLComputeUnits;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

const char* const halfProgram = R"(program(1.3)
{
    func main<ios17>(tensor<fp32, [1, 4]> x) {
        fp32 half = const()[name = string("half"), val = fp32(0x1p-1)];
        tensor<fp32, [1, 4]> y = mul(x = x, y = half)[name = string("y")];
    } -> (y);
}
)";

class WhisperMLModelTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::writeFile(dir / "Good.mlmodelc" / "model.mil", halfProgram);
        testsupport::writeFile(dir / "Good.mlmodelc" / "weights" / "weight.bin", std::string(64, '\0'));
    }
    testsupport::TempDir dir;
    WhisperMLModel stage;
};

TEST_F(WhisperMLModelTest, LoadPrewarmAndUnloadMoveTheState) {
    EXPECT_EQ(stage.modelState(), ModelState::unloaded);
    stage.unloadModel();
    EXPECT_EQ(stage.modelState(), ModelState::unloaded);

    stage.loadModel(dir / "Good.mlmodelc", MLComputeUnits::cpuOnly, false);
    ASSERT_EQ(stage.modelState(), ModelState::loaded);
    EXPECT_EQ(stage.model->configuration().computeUnits, MLComputeUnits::cpuOnly);

    stage.loadModel(dir / "Good.mlmodelc", MLComputeUnits::all, true);
    EXPECT_EQ(stage.modelState(), ModelState::unloaded);

    stage.loadModel(dir / "Good.mlmodelc", MLComputeUnits::all, false);
    stage.unloadModel();
    EXPECT_EQ(stage.modelState(), ModelState::unloaded);
}

TEST_F(WhisperMLModelTest, FailedLoadKeepsTheEarlierModel) {
    stage.loadModel(dir / "Good.mlmodelc", MLComputeUnits::all, false);
    auto earlier = stage.model;
    EXPECT_THROW(stage.loadModel(dir / "Missing.mlmodelc", MLComputeUnits::all, false), platform::coreml::CoreMLError);
    EXPECT_EQ(stage.model, earlier);
    EXPECT_EQ(stage.modelState(), ModelState::loaded);
}

MLMultiArray filled(double value) { return MLMultiArray({1, 2}, MLMultiArrayDataType::float16, value); }

TEST(WhisperFeatureRecords, InputsAnswerOnlyTheirExactNames) {
    TextDecoderInput decoder(filled(1), filled(2), filled(3), filled(4), filled(5), filled(6), filled(7));
    EXPECT_EQ(decoder.featureNames(),
              (std::set<std::string>{"input_ids", "cache_length", "key_cache", "value_cache", "kv_cache_update_mask",
                                     "encoder_output_embeds", "decoder_key_padding_mask"}));
    EXPECT_EQ(decoder.featureValue("value_cache")->multiArrayValue()->value(0), 4.0);
    EXPECT_FALSE(decoder.featureValue("Input_IDs"));
    EXPECT_FALSE(decoder.featureValue("logits"));

    AudioEncoderInput encoder(filled(8));
    EXPECT_EQ(encoder.featureNames(), std::set<std::string>{"melspectrogram_features"});
    EXPECT_FALSE(encoder.featureValue("MelSpectrogram_Features"));
}

TEST(WhisperFeatureRecords, DecoderOutputFromArraysKeepsThreeFeatures) {
    TextDecoderOutput output(filled(1), filled(2), filled(3), filled(4));
    EXPECT_EQ(output.featureNames(), (std::set<std::string>{"logits", "key_cache_updates", "value_cache_updates"}));
    EXPECT_FALSE(output.alignment_heads_weights());
    EXPECT_EQ(output.value_cache_updates().value(1), 3.0);
    EXPECT_EQ(output.logits().value(0), 1.0);
}

TEST(WhisperFeatureRecords, MissingRequiredOutputSaysWhichFeature) {
    MelSpectrogramOutput output{platform::coreml::MLDictionaryFeatureProvider{}};
    try {
        output.melspectrogramFeatures();
        FAIL() << "a missing feature must throw";
    } catch (const WhisperError& error) {
        EXPECT_NE(error.message().find("\"melspectrogram_features\""), std::string::npos);
    }
}

}  // namespace
}  // namespace susurrant
