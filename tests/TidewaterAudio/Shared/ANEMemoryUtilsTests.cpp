#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

TEST(ANEMemoryUtilsTest, StridesPadTheInnermostRow) {
    const std::vector<std::pair<Shape, Shape>> cases = {
        {{}, {}},         {{1, 240000}, {240000, 1}}, {{2, 1, 640}, {640, 640, 1}},
        {{3, 5}, {16, 1}}, {{4, 3, 20}, {96, 32, 1}},  {{17}, {1}},
    };
    for (const auto& [shape, strides] : cases) EXPECT_EQ(ANEMemoryUtils::calculateOptimalStrides(shape), strides);
}

TEST(ANEMemoryUtilsTest, AllocationSizesAndAlignment) {
    const std::vector<std::tuple<Shape, MLMultiArrayDataType, std::size_t>> cases = {
        {{1, 240000}, MLMultiArrayDataType::float32, 960000}, {{2, 1, 640}, MLMultiArrayDataType::float32, 5120},
        {{1}, MLMultiArrayDataType::int32, 64},               {{3, 5}, MLMultiArrayDataType::float32, 192},
        {{17}, MLMultiArrayDataType::float32, 128},           {{}, MLMultiArrayDataType::float32, 64},
    };
    for (const auto& [shape, type, bytes] : cases) EXPECT_EQ(ANEMemoryUtils::allocationSize(shape, type), bytes);

    auto array = ANEMemoryUtils::createAlignedArray({3, 5}, MLMultiArrayDataType::float32, true);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.dataPointer()) % 64, 0u);
    const auto* bytes = static_cast<const unsigned char*>(array.dataPointer());
    for (int i = 0; i < 192; ++i) ASSERT_EQ(bytes[i], 0) << i;
    array.setValue({1, 0}, 2.5);
    float atRow;
    std::memcpy(&atRow, bytes + 64, sizeof atRow);
    EXPECT_EQ(atRow, 2.5f);
}

TEST(ANEMemoryUtilsTest, StrideAwareCopyIntoPaddedRows) {
    MLMultiArray dense({2, 3}, MLMultiArrayDataType::float32);
    for (int i = 0; i < 6; ++i) dense.setValue(i, i + 1);
    auto padded = ANEMemoryUtils::createAlignedArray({2, 3}, MLMultiArrayDataType::float32, true);
    ANEMemoryUtils::strideAwareCopy(dense, padded);
    const auto* raw = static_cast<const float*>(padded.dataPointer());
    EXPECT_EQ(raw[0], 1.0f);
    EXPECT_EQ(raw[2], 3.0f);
    EXPECT_EQ(raw[16], 4.0f);
    EXPECT_EQ(raw[18], 6.0f);
    EXPECT_EQ(raw[3], 0.0f);
}

TEST(ANEMemoryUtilsTest, ZeroCopyViewStaysInsideItsSource) {
    auto source = ANEMemoryUtils::createAlignedArray({4, 16}, MLMultiArrayDataType::float32, true);
    source.setValue({2, 0}, 7);
    auto view = ANEMemoryUtils::createZeroCopyView(source, 32, {2, 16});
    EXPECT_EQ(view.value({0, 0}), 7);
    view.setValue({1, 15}, 9);
    EXPECT_EQ(source.value({3, 15}), 9);
    EXPECT_THROW(ANEMemoryUtils::createZeroCopyView(source, 33, {2, 16}), ANEMemoryUtils::ANEMemoryError);
}

TEST(ANEMemoryUtilsTest, ConvertToFloat16) {
    MLMultiArray source({3}, MLMultiArrayDataType::float32);
    source.setValue(0, 1.0);
    source.setValue(1, 0.5);
    source.setValue(2, 65504.0);
    auto half = ANEMemoryUtils::convertToFloat16(source);
    EXPECT_EQ(half.dataType(), MLMultiArrayDataType::float16);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(half.value(i), source.value(i));
    try {
        ANEMemoryUtils::convertToFloat16(half);
        FAIL();
    } catch (const ANEMemoryUtils::ANEMemoryError& error) {
        EXPECT_EQ(error.kind(), ANEMemoryUtils::ANEMemoryError::Kind::unsupportedDataType);
    }
}

}  // namespace
}  // namespace tidewater
