#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Qwen3ASR/Config/ConfigDecodingError.hpp"
#include "Qwen3ASR/Config/Qwen3ASRConfig.hpp"
#include "Qwen3ASR/Config/Qwen3AudioEncoderConfig.hpp"

namespace qwen3asr {
namespace {

using nlohmann::json;

TEST(Qwen3ConfigTest, PresetsHoldTheirShapes) {
    EXPECT_EQ(Qwen3AudioEncoderConfig::defaultConfig(), Qwen3AudioEncoderConfig::small());
    Qwen3AudioEncoderConfig aligner = Qwen3AudioEncoderConfig::forcedAligner();
    EXPECT_EQ(aligner.dModel, 1024);
    EXPECT_EQ(aligner.encoderLayers, 24);
    EXPECT_EQ(aligner.outputDim, 1024);
    EXPECT_EQ(Qwen3AudioEncoderConfig::large().outputDim, TextDecoderConfig::large().hiddenSize);
    EXPECT_EQ(Qwen3AudioEncoderConfig::small().outputDim, TextDecoderConfig::small().hiddenSize);
    for (const Qwen3AudioEncoderConfig& c : {Qwen3AudioEncoderConfig::small(), Qwen3AudioEncoderConfig::large()})
        EXPECT_EQ(c.convOutInputDim, c.downsampleHiddenSize * ((c.numMelBins + 7) / 8));

    EXPECT_EQ(TextDecoderConfig().headDim, 64);
    TextDecoderConfig small8 = TextDecoderConfig::small8bit();
    EXPECT_EQ(small8.bits, 8);
    small8.bits = 4;
    EXPECT_EQ(small8, TextDecoderConfig::small());
    EXPECT_EQ(TextDecoderConfig::large().headDim, 128);
    EXPECT_EQ(TextDecoderConfig::large8bit().intermediateSize, 6144);
    EXPECT_EQ(AudioEncoderConfig::small().hiddenDim, 768);
    EXPECT_EQ(AudioEncoderConfig::large().numLayers, 24);

    Qwen3ASRConfig config = Qwen3ASRConfig::small();
    EXPECT_EQ(config.audioTokenIndex, 151646);
    EXPECT_EQ(config.eosTokenId, 151645);
    EXPECT_EQ(config.padTokenId, 151643);
    EXPECT_EQ(config.classifyNum, 5000);
    EXPECT_FLOAT_EQ(config.timestampSegmentTime, 0.08f);
}

TEST(Qwen3ConfigTest, RecordsRoundTripThroughJSON) {
    Qwen3ASRConfig config = Qwen3ASRConfig::large();
    config.textDecoder.ropeScaling = RopeScaling{"linear", 2.0f, 4096};
    json text = json::parse(config.toJSON().dump());
    EXPECT_EQ(Qwen3ASRConfig::fromJSON(text), config);
    EXPECT_EQ(text["textDecoder"]["ropeScaling"]["original_max_position_embeddings"], 4096);

    json plain = TextDecoderConfig::small().toJSON();
    EXPECT_FALSE(plain.contains("ropeScaling"));
    EXPECT_FALSE(TextDecoderConfig::fromJSON(plain).ropeScaling.has_value());
    plain["ropeScaling"] = nullptr;
    EXPECT_FALSE(TextDecoderConfig::fromJSON(plain).ropeScaling.has_value());
}

TEST(Qwen3ConfigTest, DecodingRequiresEveryKeyWithItsType) {
    struct Case {
        const char* name;
        std::function<json()> make;
        std::function<void(const json&)> decode;
        ConfigDecodingError::Kind kind;
        const char* key;
    };
    auto encoder = [] { return json::parse(AudioEncoderConfig().toJSON().dump()); };
    auto decoder = [] { return json::parse(TextDecoderConfig().toJSON().dump()); };
    auto whole = [] { return json::parse(Qwen3ASRConfig::small().toJSON().dump()); };
    auto decodeEncoder = [](const json& j) { AudioEncoderConfig::fromJSON(j); };
    auto decodeDecoder = [](const json& j) { TextDecoderConfig::fromJSON(j); };
    auto decodeWhole = [](const json& j) { Qwen3ASRConfig::fromJSON(j); };
    const std::vector<Case> cases = {
        {"no layerdrop", [&] { json j = encoder(); j.erase("layerdrop"); return j; }, decodeEncoder,
         ConfigDecodingError::Kind::keyNotFound, "layerdrop"},
        {"text for a number", [&] { json j = encoder(); j["numLayers"] = "18"; return j; }, decodeEncoder,
         ConfigDecodingError::Kind::typeMismatch, "numLayers"},
        {"fraction for an integer", [&] { json j = decoder(); j["headDim"] = 64.5; return j; }, decodeDecoder,
         ConfigDecodingError::Kind::typeMismatch, "headDim"},
        {"object for text", [&] { json j = encoder(); j["projectorHiddenAct"] = json::object(); return j; },
         decodeEncoder, ConfigDecodingError::Kind::typeMismatch, "projectorHiddenAct"},
        {"scaling without type", [&] { json j = decoder(); j["ropeScaling"] = {{"factor", 2.0}}; return j; },
         decodeDecoder, ConfigDecodingError::Kind::keyNotFound, "type"},
        {"no classifyNum", [&] { json j = whole(); j.erase("classifyNum"); return j; }, decodeWhole,
         ConfigDecodingError::Kind::keyNotFound, "classifyNum"},
        {"no timestampSegmentTime", [&] { json j = whole(); j.erase("timestampSegmentTime"); return j; },
         decodeWhole, ConfigDecodingError::Kind::keyNotFound, "timestampSegmentTime"},
    };
    for (const Case& c : cases) {
        try {
            c.decode(c.make());
            ADD_FAILURE() << c.name << " decoded";
        } catch (const ConfigDecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
            EXPECT_EQ(error.key(), c.key) << c.name;
        }
    }
}

TEST(Qwen3ConfigTest, CamelCaseScalingKeyIsIgnored) {
    json j = {{"type", "dynamic"}, {"originalMaxPositionEmbeddings", 100}, {"unknown", true}};
    RopeScaling scaling = RopeScaling::fromJSON(j);
    EXPECT_EQ(scaling.type, "dynamic");
    EXPECT_FALSE(scaling.originalMaxPositionEmbeddings.has_value());
    EXPECT_FALSE(scaling.factor.has_value());
}

}  // namespace
}  // namespace qwen3asr
