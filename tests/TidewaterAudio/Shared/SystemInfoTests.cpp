#include "TidewaterAudio/Shared/SystemInfo.hpp"

#include <sys/utsname.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TidewaterAudio/Shared/MLMultiArrayExtensions.hpp"

namespace {

using namespace tidewater;
using testing::HasSubstr;

TEST(SystemInfo, SummaryDescribesThisHost) {
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    const std::string summary = SystemInfo::summary();
    EXPECT_TRUE(summary.starts_with("Linux ")) << summary;
    EXPECT_THAT(summary, HasSubstr(std::string(", arch=") + names.machine + ", chip="));
    EXPECT_THAT(summary, HasSubstr(", cores="));
    EXPECT_THAT(summary, HasSubstr(" GB"));
    EXPECT_GT(SystemInfo::currentResidentMemoryBytes().value_or(0), 0u);
    EXPECT_GE(SystemInfo::peakResidentMemoryBytes().value_or(0), SystemInfo::currentResidentMemoryBytes().value_or(0));
}

TEST(SystemInfo, MemoryInBinaryUnits) {
    EXPECT_EQ(SystemInfo::memoryText(std::uint64_t{16} << 30), "16 GB");
    EXPECT_EQ(SystemInfo::memoryText(std::uint64_t{3} << 29), "1.5 GB");
    EXPECT_EQ(SystemInfo::memoryText(512), "512 bytes");
}

TEST(MLModelConfigurationUtils, ModelsFolderUnderTheDataHome) {
    const auto root = MLModelConfigurationUtils::defaultModelsDirectory();
    EXPECT_TRUE(root.string().ends_with("/TidewaterAudio/Models")) << root;
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::vad), root / "silero-vad");
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_TRUE(MLModelConfigurationUtils::defaultConfiguration(platform::coreml::MLComputeUnits::cpuOnly)
                    .allowLowPrecisionAccumulationOnGPU);
}

TEST(MLMultiArrayReset, FillsFloatAndIntegerArraysOnly) {
    using platform::coreml::MLMultiArray;
    using platform::coreml::MLMultiArrayDataType;
    MLMultiArray floats({2, 3}, MLMultiArrayDataType::float32);
    MLMultiArray integers({4}, MLMultiArrayDataType::int32);
    MLMultiArray halves({2}, MLMultiArrayDataType::float16, 1.0);
    reset(floats, 0.25);
    reset(integers, 2.7);
    reset(halves, 5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(floats.value(i), 0.25);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(integers.value(i), 2);
    EXPECT_EQ(halves.value(0), 1.0);
}

}  // namespace
