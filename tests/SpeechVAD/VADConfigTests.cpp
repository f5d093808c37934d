#include <gtest/gtest.h>

#include "SpeechVAD/Config/SegmentationConfig.hpp"
#include "SpeechVAD/Config/VADConfig.hpp"

namespace speechvad {
namespace {

TEST(VADConfigTest, PresetsGiveTheirWindowsAtSixteenKilohertz) {
    struct Case { VADConfig config; std::int64_t window, hop; };
    for (Case c : {Case{VADConfig::defaultConfig(), 160000, 16000}, Case{VADConfig::sileroDefault(), 512, 512}}) {
        EXPECT_EQ(static_cast<std::int64_t>(c.config.windowDuration * 16000.0f), c.window);
        EXPECT_EQ(static_cast<std::int64_t>(c.config.windowDuration * c.config.stepRatio * 16000.0f), c.hop);
    }
    VADConfig silero = VADConfig::sileroDefault();
    EXPECT_EQ(silero.onset, 0.5f);
    EXPECT_EQ(silero.offset, 0.35f);
    EXPECT_EQ(VADConfig::defaultConfig().onset, 0.767f);
}

TEST(VADConfigTest, KeepsWhatItIsGivenAndCopiesAreIndependent) {
    VADConfig inverted{0.2f, 0.9f, 0, 0, 1, 1};
    EXPECT_EQ(inverted.offset, 0.9f);
    VADConfig copy = VADConfig::sileroDefault();
    copy.onset = 0.99f;
    EXPECT_EQ(copy.onset, 0.99f);
    EXPECT_EQ(VADConfig::sileroDefault().onset, 0.5f);
}

TEST(SegmentationConfigTest, DefaultDescribesTheNetwork) {
    SegmentationConfig config = SegmentationConfig::defaultConfig();
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.sincnetFilters, (std::vector<std::int64_t>{80, 60, 60}));
    EXPECT_EQ(config.sincnetKernelSizes, (std::vector<std::int64_t>{251, 5, 5}));
    EXPECT_EQ(config.sincnetStrides, (std::vector<std::int64_t>{10, 1, 1}));
    EXPECT_EQ(config.lstmHiddenSize, 128);
    EXPECT_EQ(config.lstmNumLayers, 4);
    EXPECT_EQ(config.numClasses, 7);
}

}  // namespace
}  // namespace speechvad
