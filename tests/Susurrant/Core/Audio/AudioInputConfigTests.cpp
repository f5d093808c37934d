#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Susurrant/Core/Audio/AudioInputConfig.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Utilities/JSONDecodingError.hpp"

namespace susurrant {
namespace {

using nlohmann::json;

TEST(ChannelModeTest, CodedForms) {
    struct Case {
        ChannelMode mode;
        std::string text;
    };
    const std::vector<Case> cases{
        {ChannelMode::specificChannel(1), R"({"specificChannel":{"_0":1}})"},
        {ChannelMode::sumChannels(std::vector<std::int64_t>{0, 1}), R"({"sumChannels":{"_0":[0,1]}})"},
        {ChannelMode::sumChannels(), R"({"sumChannels":{}})"},
        {ChannelMode::sumChannels(std::vector<std::int64_t>{}), R"({"sumChannels":{"_0":[]}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json(c.mode).dump(), c.text);
        EXPECT_EQ(decodeChannelMode(json::parse(c.text)), c.mode) << c.text;
    }
}

TEST(ChannelModeTest, DecodingNeedsExactlyOneCase) {
    for (const char* text : {R"({})", R"({"specificChannel":{"_0":1},"sumChannels":{}})", R"({"other":{}})"}) {
        try {
            decodeChannelMode(json::parse(text));
            ADD_FAILURE() << text;
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(std::string(error.what()), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(decodeChannelMode(json::parse(R"({"specificChannel":{}})")), JSONDecodingError);
}

TEST(ChannelModeTest, EqualityAndHashing) {
    auto none = ChannelMode::sumChannels();
    auto empty = ChannelMode::sumChannels(std::vector<std::int64_t>{});
    EXPECT_NE(none, empty);
    EXPECT_NE(std::hash<ChannelMode>{}(none), std::hash<ChannelMode>{}(empty));
    EXPECT_NE(ChannelMode::specificChannel(0), ChannelMode::sumChannels(std::vector<std::int64_t>{0}));
    EXPECT_EQ(AudioInputConfig{}.channelMode, none);
}

TEST(PadOrTrimTest, WindowsOfSamples) {
    std::vector<float> ten(10);
    for (int i = 0; i < 10; ++i) ten[i] = static_cast<float>(i + 1);
    auto padded = AudioProcessor::padOrTrimAudio(ten, 0, 16);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->shape(), std::vector<std::int64_t>{16});
    EXPECT_EQ(padded->dataType(), platform::coreml::MLMultiArrayDataType::float32);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(padded->value(i), i < 10 ? i + 1 : 0) << i;

    std::vector<float> many(20000, 0.5f);
    auto tail = AudioProcessor().padOrTrim(many, 19000, 16000);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->value(999), 0.5);
    EXPECT_EQ(tail->value(1000), 0.0);
    EXPECT_EQ(tail->value(15999), 0.0);

    EXPECT_FALSE(AudioProcessor::padOrTrimAudio(ten, 10, 16));
    EXPECT_FALSE(AudioProcessor::padOrTrimAudio(ten, -1, 16));
}

}  // namespace
}  // namespace susurrant
