#include "QuillaryCore/Tools/Hardware.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Tools/HardenedArguments.hpp"

using namespace quillary;

TEST(Hardware, ChipTierFromBrand) {
    EXPECT_EQ(Hardware::chipTier("Apple M2 Ultra"), ChipTier::ultra);
    EXPECT_EQ(Hardware::chipTier("Apple M3 Max"), ChipTier::max);
    EXPECT_EQ(Hardware::chipTier("Apple M4 Pro"), ChipTier::pro);
    EXPECT_EQ(Hardware::chipTier("APPLE M2 PRO"), ChipTier::pro);
    EXPECT_EQ(Hardware::chipTier("Apple M1"), ChipTier::base);
    EXPECT_EQ(Hardware::chipTier("Apple M9 Max Pro"), ChipTier::max);
    EXPECT_EQ(Hardware::chipTier("Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz"), ChipTier::intel);
    EXPECT_EQ(Hardware::chipTier("AMD EPYC 7B13 64-Core Processor"), ChipTier::intel);
    EXPECT_EQ(Hardware::chipTier(""), ChipTier::intel);
}

TEST(Hardware, ThisMachine) {
    EXPECT_GT(Hardware::unifiedMemoryGB(), 0);
    EXPECT_GE(Hardware::performanceCoreCount(), 1);
#if defined(__x86_64__)
    EXPECT_FALSE(Hardware::isAppleSilicon());
#endif
}

TEST(Hardware, AutomaticConcurrency) {
    EXPECT_EQ(Hardware::autoTranscribeConcurrency("full", 10), 2);
    EXPECT_EQ(Hardware::autoTranscribeConcurrency("full", 8), 2);
    EXPECT_EQ(Hardware::autoTranscribeConcurrency("full", 7), 1);
    EXPECT_EQ(Hardware::autoTranscribeConcurrency("full", 0), 1);
    EXPECT_EQ(Hardware::autoTranscribeConcurrency("balanced", 12), 1);
}

TEST(HardenedArguments, CommandLinesStartWithThem) {
    EXPECT_EQ(YtDlp::hardenedBaseArgs, (std::vector<std::string>{"--ignore-config", "--no-plugin-dirs"}));
    EXPECT_EQ(Reelpull::hardenedBaseArgs, (std::vector<std::string>{"--ignore-config"}));
}
