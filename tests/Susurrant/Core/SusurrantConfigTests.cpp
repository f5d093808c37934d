#include <gtest/gtest.h>

#include "Susurrant/Core/SusurrantConfig.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;
using platform::coreml::MLComputeUnits;

TEST(ModelComputeOptionsTest, EncoderDefaultFollowsTheSystemVersion) {
    struct Case {
        OperatingSystemVersion system;
        std::optional<MLComputeUnits> encoder;
        MLComputeUnits expected;
    };
    const std::vector<Case> cases = {
        {{14, 0, 0}, std::nullopt, MLComputeUnits::cpuAndNeuralEngine},
        {{15, 2, 1}, std::nullopt, MLComputeUnits::cpuAndNeuralEngine},
        {{13, 9, 9}, std::nullopt, MLComputeUnits::cpuAndGPU},
        {{13, 0, 0}, MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly},
        {{14, 0, 0}, MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly},
    };
    for (const Case& c : cases) {
        ModelComputeOptions options(MLComputeUnits::cpuAndGPU, c.encoder, MLComputeUnits::cpuAndNeuralEngine, c.system);
        EXPECT_EQ(options.melCompute, MLComputeUnits::cpuAndGPU);
        EXPECT_EQ(options.audioEncoderCompute, c.expected) << c.system.majorVersion;
        EXPECT_EQ(options.textDecoderCompute, MLComputeUnits::cpuAndNeuralEngine);
    }
    EXPECT_GT(OperatingSystemVersion::current().majorVersion, 0);
}

TEST(SusurrantConfigTest, AbsentEntriesAsTheReaderResolvesThem) {
    SusurrantConfig config;
    config.logLevel = Logging::LogLevel::debug;
    config.verbose = false;
    EXPECT_EQ(config.effectiveLogLevel(), Logging::LogLevel::none);
    config.verbose = true;
    EXPECT_EQ(config.effectiveLogLevel(), Logging::LogLevel::debug);

    EXPECT_FALSE(config.shouldLoad());
    config.modelFolder = "/models/tiny";
    EXPECT_TRUE(config.shouldLoad());
    config.load = false;
    config.prewarm = true;
    EXPECT_FALSE(config.shouldLoad());
    EXPECT_TRUE(config.shouldPrewarm());

    EXPECT_EQ(config.resolvedModelRepo(), "veruvedavora/susurrant-coreml");
    EXPECT_EQ(config.resolvedTokenizerFolder(), std::nullopt);
    config.downloadBase = "/cache/models";
    EXPECT_EQ(config.resolvedTokenizerFolder(), std::filesystem::path("/cache/models"));
    config.tokenizerFolder = "/cache/tokenizers";
    EXPECT_EQ(config.resolvedTokenizerFolder(), std::filesystem::path("/cache/tokenizers"));
    EXPECT_EQ(config.resolvedComputeOptions(), ModelComputeOptions());
}

}  // namespace
}  // namespace susurrant
