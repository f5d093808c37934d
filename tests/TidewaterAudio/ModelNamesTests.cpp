#include "TidewaterAudio/ModelNames.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Sortformer/SortformerConfig.hpp"

namespace {

using namespace tidewater;
using Names = std::set<std::string>;

TEST(ModelNames, RequiredNamesFollowTheVariantExactly) {
    const struct {
        Repo repo;
        std::optional<std::string> variant;
        Names expected;
    } cases[] = {
        {Repo::parakeetV3, "int4", {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetV3, "INT4", {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetV3, std::nullopt, {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetTdtCtc110m, std::nullopt, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {Repo::diarizer, "offline", {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc", "plda-parameters.json"}},
        {Repo::diarizer, "Offline", {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}},
        {Repo::parakeetUnified, "offline-fp16", {"parakeet_unified_decoder.mlmodelc", "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json", "metadata.json", "parakeet_unified_encoder.mlmodelc"}},
        {Repo::parakeetUnified, "offline", {"parakeet_unified_decoder.mlmodelc", "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json", "metadata.json", "parakeet_unified_encoder_int8.mlmodelc"}},
        {Repo::parakeetUnified, "streaming", {"parakeet_unified_decoder.mlmodelc", "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json", "metadata.json"}},
        {Repo::sortformer, "custom/Bundle", {"custom/Bundle"}},
        {Repo::lseendAmi, "100ms/x", {"100ms/x.mlmodelc"}},
        {Repo::styletts2, "t128", {"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"}},
        {Repo::senseVoiceSmall, "fp16", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"}},
        {Repo::kokoroAneZh, std::nullopt, ModelNames::KokoroAne::requiredModelsZh()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repo.rawValue() + " " + c.variant.value_or("(none)"));
        EXPECT_EQ(ModelNames::getRequiredModelNames(c.repo, c.variant), c.expected);
    }
    EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::lseendCallHome, std::nullopt).size(), 20u);
    EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::styletts2, "all").size(), 14u);
}

TEST(ModelNames, SmallRules) {
    EXPECT_EQ(ModelNames::ASR::vocabulary(Repo::kokoro), "parakeet_vocab.json");
    EXPECT_EQ(parakeetEncoderPrecision("int4"), ParakeetEncoderPrecision::int4);
    EXPECT_FALSE(parakeetEncoderPrecision("Int4"));
    EXPECT_EQ(ModelNames::ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::int8, "70_13_13"),
              ModelNames::ParakeetUnified::streamingEncoderInt8File);
    EXPECT_TRUE(ModelNames::StyleTTS2::bucketModels(100).empty());
    EXPECT_EQ(ModelNames::Supertonic3::vectorEstimatorFileFor(std::nullopt, 256),
              "VectorEstimatorVariants/VectorEstimator_L256.mlmodelc");
    EXPECT_EQ(ModelNames::Supertonic3::vectorEstimatorFileFor(std::nullopt, std::nullopt), "VectorEstimator.mlmodelc");
    const Names dyn = ModelNames::Supertonic3::requiredFiles("dyn-int8");
    EXPECT_EQ(dyn.size(), 6u);
    EXPECT_TRUE(dyn.contains("VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"));
    EXPECT_FALSE(dyn.contains("VectorEstimator.mlmodelc"));
    const Names ane = ModelNames::Supertonic3::requiredFiles("ane-int8");
    EXPECT_EQ(ane.size(), 8u);
    EXPECT_TRUE(ane.contains("VectorEstimatorVariants/VectorEstimator_L512_int8.mlmodelc"));
    EXPECT_TRUE(ModelNames::Supertonic3::requiredFiles("int8").contains("VectorEstimator.mlmodelc"));
    EXPECT_TRUE(ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::int8).contains("flowlm_stepv2.mlmodelc"));
    EXPECT_EQ(ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::int8, PocketTtsModelPlacement::aneState).size(), 3u);
    EXPECT_EQ(ModelNames::KokoroAne::requiredModelsZh().size(), 10u);
    EXPECT_EQ(ModelNames::KokoroAne::requiredModelsJa().size(), 9u);
}

TEST(ModelNames, DiarizationFamilies) {
    namespace S = ModelNames::Sortformer;
    namespace L = ModelNames::LSEEND;
    EXPECT_EQ(S::fileName(S::Variant::highContextV2_1, S::ModelPrecision::palettized),
              "v3/palettized/SortformerNvidiaHigh_v2.1.mlmodelc");
    const Names sortformer = S::requiredModels();
    EXPECT_EQ(sortformer.size(), 7u);
    for (const std::string& name : sortformer) EXPECT_TRUE(name.starts_with("v3/fp16/")) << name;
    EXPECT_FALSE(S::bundle(SortformerConfig{}));
    for (S::Variant variant : S::allVariants()) EXPECT_TRUE(S::isCompatible(variant, S::defaultConfiguration(variant)));
    EXPECT_FALSE(S::isCompatible(S::Variant::fastV2, S::defaultConfiguration(S::Variant::balancedV2)));
    EXPECT_TRUE(S::isCompatible(S::Variant::fastV2, S::defaultConfiguration(S::Variant::fastV2_1)));
    SortformerConfig bigCache = S::defaultConfiguration(S::Variant::fastV2);
    bigCache.spkcacheLen = 189;
    for (S::Variant variant : S::allVariants()) EXPECT_FALSE(S::isCompatible(variant, bigCache));
    EXPECT_EQ(L::requiredModels().size(), 20u);
    EXPECT_EQ(L::fileName(L::Variant::ami, L::StepSize::step100ms), "100ms/ls_eend_ami_100ms.mlmodelc");
    EXPECT_FALSE(L::stepSize(0));
    EXPECT_FALSE(L::stepSize(6));
    EXPECT_EQ(L::stepSize(3), L::StepSize::step300ms);
    EXPECT_EQ(L::name(L::Variant::callhome), "ls_eend_ch");
    EXPECT_EQ(L::repo(L::Variant::dihard2), Repo(Repo::lseendDihard2));
}

}  // namespace
