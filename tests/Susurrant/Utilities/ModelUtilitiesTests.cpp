#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "Susurrant/Utilities/JSONDecodingError.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;

class ModelUtilitiesTest : public testing::Test {
protected:
    void SetUp() override {
        Logging::updateLogLevel(Logging::LogLevel::debug);
        Logging::updateCallback([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        Logging::updateLogLevel(Logging::LogLevel::none);
        Logging::updateCallback(nullptr);
    }
    std::vector<std::string> lines;
};

TEST_F(ModelUtilitiesTest, FallbackDeviceCases) {
    auto fallback = Constants::fallbackModelSupportConfig();
    const auto& classes = fallback.deviceSupports();
    ASSERT_EQ(classes.size(), 6u);
    struct Case {
        const char* device;
        std::size_t expectedClass;
    };
    const std::vector<Case> cases{
        {"Mac14,7", 3}, {"iPad13,16", 2}, {"iPad13,1", 4}, {"iPad15,7", 1}, {"iPad15,3", 3}, {"iPhone12,8", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelUtilities::modelSupport(c.device), classes[c.expectedClass].models) << c.device;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Matched iPhone12,8 to devices: [\"iPhone11\", \"iPhone12\", \"iPad12,1\", \"iPad12,2\", "
                            "\"Watch7\", \"Watch8\"]");
}

TEST_F(ModelUtilitiesTest, UnknownDevicesGetTheDefault) {
    for (const char* device : {"", "Vision1,1"}) {
        lines.clear();
        auto support = ModelUtilities::modelSupport(device);
        EXPECT_EQ(support.defaultModel, "openai_whisper-base");
        EXPECT_EQ(support.supported, Constants::knownModels());
        EXPECT_TRUE(support.disabled.empty());
        EXPECT_EQ(lines, std::vector<std::string>{std::string("No device support found for ") + device + ", using default"});
    }
}

TEST(ModelSupportConfigTest, FallbackKnownModelsAndDisabledLists) {
    auto known = Constants::knownModels();
    ASSERT_EQ(known.size(), 22u);
    EXPECT_EQ(known.front(), "openai_whisper-base");
    EXPECT_EQ(known[6], "openai_whisper-large-v2_949MB");
    EXPECT_EQ(known[14], "openai_whisper-large-v2");
    EXPECT_EQ(known.back(), "openai_whisper-large-v3-v20240930_turbo");
    std::vector<std::size_t> disabledCounts;
    auto fallback = Constants::fallbackModelSupportConfig();
    for (const auto& device : fallback.deviceSupports()) {
        disabledCounts.push_back(device.models.disabled.size());
    }
    EXPECT_EQ(disabledCounts, (std::vector<std::size_t>{18, 8, 9, 0, 16, 8}));
}

TEST(ModelSupportConfigTest, DecodingANameOfTheFallbackMerges) {
    nlohmann::json file = {
        {"name", "susurrant-coreml"},
        {"version", "1.0"},
        {"ignored", true},
        {"device_support",
         {{{"identifiers", {"iPhone15"}}, {"models", {{"default", "custom"}, {"supported", {"custom", "openai_whisper-tiny"}}}}}}}};
    auto config = decodeModelSupportConfig(file);
    const auto& classes = config.deviceSupports();
    ASSERT_EQ(classes.size(), 6u);
    EXPECT_EQ(classes[0].identifiers, std::vector<std::string>{"iPhone15"});
    EXPECT_FALSE(classes[0].chips);
    auto fallback = Constants::fallbackModelSupportConfig().deviceSupports();
    std::vector<std::string> expected{"custom", "openai_whisper-tiny"};
    for (const auto& model : fallback[1].models.supported) {
        if (model != "openai_whisper-tiny") expected.push_back(model);
    }
    EXPECT_EQ(classes[0].models.supported, expected);
    const std::vector<std::size_t> appended{0, 2, 3, 4, 5};
    for (std::size_t i = 0; i < appended.size(); ++i) {
        EXPECT_EQ(classes[i + 1].identifiers, fallback[appended[i]].identifiers);
    }
    auto written = encodeModelSupportConfig(config);
    EXPECT_EQ(written["device_support"].size(), 6u);
    EXPECT_FALSE(written["device_support"][0].contains("chips"));
    EXPECT_EQ(written["device_support"][1]["chips"], "A12, A13, S9, S10");
    EXPECT_FALSE(written["device_support"][1]["models"].contains("disabled"));
}

TEST(ModelSupportConfigTest, OtherNamesKeepTheirOwnClasses) {
    nlohmann::json file = {
        {"name", "someone-else"},
        {"version", "2"},
        {"device_support",
         {{{"chips", "X"}, {"identifiers", {"Mac14"}}, {"models", {{"default", "a"}, {"supported", {"a", "b"}}}}},
          {{"identifiers", {"iPhone"}}, {"models", {{"default", "c"}, {"supported", {"c", "a"}}}}}}}};
    auto config = decodeModelSupportConfig(file);
    ASSERT_EQ(config.deviceSupports().size(), 2u);
    EXPECT_EQ(config.knownModels(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(config.deviceSupports()[1].models.disabled, std::vector<std::string>{"b"});
    EXPECT_EQ(ModelUtilities::modelSupport("Pixel", config).supported, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ModelSupportConfigTest, MissingMembersFail) {
    const std::vector<nlohmann::json> broken{
        {{"version", "1"}, {"device_support", nlohmann::json::array()}},
        {{"name", "x"}, {"version", 1}, {"device_support", nlohmann::json::array()}},
        {{"name", "x"}, {"version", "1"}, {"device_support", {{{"models", {{"default", "a"}, {"supported", {"a"}}}}}}}},
        {{"name", "x"}, {"version", "1"}, {"device_support", {{{"identifiers", {"a"}}, {"models", {{"default", "a"}}}}}}},
    };
    for (const auto& file : broken) EXPECT_THROW(decodeModelSupportConfig(file), JSONDecodingError) << file.dump();
}

TEST_F(ModelUtilitiesTest, DetectVariant) {
    struct Case {
        long long logits, encoder;
        ModelVariant expected;
    };
    const std::vector<Case> cases{
        {51864, 384, ModelVariant::tinyEn},  {51864, 1024, ModelVariant::mediumEn}, {51864, 1280, ModelVariant::baseEn},
        {51865, 768, ModelVariant::small},   {51865, 1280, ModelVariant::largev2},  {51865, 999, ModelVariant::base},
        {51866, 384, ModelVariant::largev3},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelUtilities::detectVariant(c.logits, c.encoder), c.expected);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ModelUtilities::detectVariant(50000, 512), ModelVariant::base);
    EXPECT_EQ(lines, std::vector<std::string>{"Unrecognized vocabulary size: 50000, defaulting to base variant"});
}

TEST(ModelVariantTest, TextsAndTokenizerNames) {
    std::vector<std::string> names;
    for (auto variant : allModelVariants()) names.push_back(ModelUtilities::tokenizerNameForVariant(variant));
    EXPECT_EQ(names, (std::vector<std::string>{
                         "openai/whisper-tiny", "openai/whisper-tiny.en", "openai/whisper-base", "openai/whisper-base.en",
                         "openai/whisper-small", "openai/whisper-small.en", "openai/whisper-medium",
                         "openai/whisper-medium.en", "openai/whisper-large", "openai/whisper-large-v2",
                         "openai/whisper-large-v3"}));
    EXPECT_FALSE(isMultilingual(ModelVariant::mediumEn));
    EXPECT_TRUE(isMultilingual(ModelVariant::largev3));
}

TEST(ModelVariantTest, FormatModelFiles) {
    std::vector<std::string> paths{
        "openai_whisper-large-v3/AudioEncoder.mlmodelc/model.mil", "openai_whisper-tiny.en/config.json",
        "openai_whisper-tiny/config.json", "config.json", "openai_whisper-base/weights", "openai_whisper-tiny/weights",
    };
    EXPECT_EQ(ModelUtilities::formatModelFiles(paths),
              (std::vector<std::string>{"openai_whisper-tiny", "openai_whisper-tiny.en", "openai_whisper-base",
                                        "openai_whisper-large-v3"}));
}

}  // namespace
}  // namespace susurrant
