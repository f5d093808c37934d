#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "MLXCommon/Weights/CommonWeightLoader.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Qwen3ASR/Alignment/Qwen3ForcedAligner.hpp"
#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"
#include "Qwen3ASR/Weights/WeightLoader.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace qwen3asr {
namespace {

namespace fs = std::filesystem;
namespace mlx = platform::mlx;
using testsupport::TempDir;

mlx::MLXArray filled(const mlx::Shape& shape, double value) { return mlx::full(shape, value); }

// Standard output of one call.
template <class F>
std::string printed(F&& call) {
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    try {
        call();
    } catch (...) {
        std::cout.rdbuf(previous);
        throw;
    }
    std::cout.rdbuf(previous);
    return captured.str();
}

TEST(WeightLoaderTest, ListsSafetensorsInNameOrderAndRefusesAnEmptyFolder) {
    TempDir folder;
    for (const char* name : {"model-00002-of-00002.safetensors", "model-00001-of-00002.safetensors", "BIG.SAFETENSORS",
                             "config.json"})
        testsupport::writeFile(folder / name, "x");
    std::vector<fs::path> files = WeightLoader::safetensorFiles(folder.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "model-00001-of-00002.safetensors");

    TempDir onlyConfig;
    testsupport::writeFile(onlyConfig / "config.json", "{}");
    try {
        WeightLoader::safetensorFiles(onlyConfig.path());
        ADD_FAILURE() << "listed";
    } catch (const mlxcommon::WeightLoadingError& error) {
        EXPECT_EQ(std::string(error.what()), "No safetensors files found in: " + onlyConfig.path().string());
    }
}

TEST(WeightLoaderTest, KeysReachTheirLayersAndLaterShardsWin) {
    TempDir folder;
    mlx::saveSafetensors(folder / "a.safetensors", {{"audio_tower.layers.1.fc1.weight", filled({64, 32}, 1.0)},
                                                    {"audio_tower.layers.30.fc1.weight", filled({64, 32}, 9.0)},
                                                    {"model.norm.weight", filled({64}, 2.0)}});
    mlx::saveSafetensors(folder / "b.safetensors", {{"audio_tower.ln_post.bias", filled({32}, 3.0)},
                                                    {"model.norm.weight", filled({64}, 4.0)},
                                                    {"lm_head.weight", filled({151936, 64}, 5.0)}});
    Qwen3AudioEncoder encoder(testing::tinyEncoderConfig());
    const std::string log = printed([&] { EXPECT_EQ(WeightLoader::loadWeights(encoder, folder.path()), 3u); });
    EXPECT_NE(log.find("Found 2 safetensor files"), std::string::npos);
    EXPECT_NE(log.find("Applied weights to audio encoder (2 layers, 3 tensors)"), std::string::npos);
    EXPECT_EQ(encoder.layers()[1]->fc1().parameter("weight").toVector<float>()[0], 1.0f);
    EXPECT_EQ(encoder.layers()[0]->fc1().parameter("weight").toVector<float>()[0], 0.0f);
    EXPECT_EQ(encoder.lnPost().parameter("bias").toVector<float>()[0], 3.0f);

    QuantizedTextModel decoder(testing::tinyDecoderConfig());
    printed([&] { EXPECT_EQ(WeightLoader::loadTextDecoderWeights(decoder, folder.path()), 2u); });
    EXPECT_EQ(decoder.norm().parameter("weight").toVector<float>()[0], 4.0f);
}

TEST(WeightLoaderTest, ADecoderOnlyFolderLeavesTheEncoderUntouched) {
    TempDir folder;
    mlx::saveSafetensors(folder / "model.safetensors", {{"model.norm.weight", filled({64}, 2.0)}});
    Qwen3AudioEncoder encoder(testing::tinyEncoderConfig());
    EXPECT_NE(printed([&] { WeightLoader::loadWeights(encoder, folder.path()); })
                  .find("Applied weights to audio encoder (2 layers, 0 tensors)"),
              std::string::npos);
}

TEST(WeightLoaderTest, QuantizedLayersTakeScalesAndPlainLayersDoNot) {
    const platform::mlx::WeightMap weights = {{"p.weight", filled({4, 8}, 1.0)},
                                              {"p.scales", filled({4, 1}, 2.0)},
                                              {"p.biases", filled({4, 1}, 3.0)}};
    mlxcommon::QuantizedLinear quantized(64, 4, false, 64, 4);
    mlxcommon::CommonWeightLoader::applyQuantizedLinearWeights(quantized, "p", weights);
    EXPECT_EQ(quantized.parameter("scales").toVector<float>()[0], 2.0f);
    mlxcommon::Linear plain(8, 4, false);
    mlxcommon::CommonWeightLoader::applyQuantizedLinearWeights(plain, "p", weights);
    EXPECT_FALSE(plain.hasParameter("scales"));
    EXPECT_EQ(plain.parameter("weight").toVector<float>()[0], 1.0f);
}

TEST(WeightLoaderTest, AlignerLoadsWithAndWithoutTheThinkerPrefix) {
    for (const char* prefix : {"thinker.", ""}) {
        TempDir folder;
        mlx::MLXArray torchConv = mlx::reshape(mlx::arange(0, 72, 1, mlx::Dtype::float32), {8, 1, 3, 3});
        mlx::saveSafetensors(folder / "model.safetensors",
                             {{std::string(prefix) + "audio_tower.conv2d1.weight", torchConv},
                              {std::string(prefix) + "model.norm.weight", filled({64}, 2.0)},
                              {std::string(prefix) + "lm_head.bias", filled({5000}, 7.0)}});
        Qwen3ForcedAligner aligner(testing::tinyEncoderConfig(), testing::tinyDecoderConfig(), 5000, true);
        const std::string log = printed([&] { WeightLoader::loadForcedAlignerWeights(aligner, folder.path()); });
        EXPECT_NE(log.find("Audio tower: 1, Text decoder: 1, Classify head: 1"), std::string::npos) << prefix;
        EXPECT_NE(log.find("Applied float text decoder weights (2 layers)"), std::string::npos) << prefix;
        // [out, in, h, w] became [out, h, w, in].
        const mlx::MLXArray& weight = aligner.audioEncoder().conv2d1().parameter("weight");
        EXPECT_EQ(weight.shape(), (mlx::Shape{8, 3, 3, 1}));
        EXPECT_EQ(weight.toVector<float>()[1], 1.0f);
        EXPECT_EQ(aligner.textDecoder().norm().parameter("weight").toVector<float>()[0], 2.0f);
        EXPECT_EQ(aligner.classifyHead().parameter("bias").toVector<float>()[0], 7.0f);
    }
}

}  // namespace
}  // namespace qwen3asr
