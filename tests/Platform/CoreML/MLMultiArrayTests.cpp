#include "Platform/CoreML/MLMultiArray.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace {

using namespace platform::coreml;

TEST(Float16Test, ConvertsExactlyAndRoundsToNearestEven) {
    struct Case {
        float value;
        std::uint16_t bits;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {65504.0f, 0x7bff},
        {65519.0f, 0x7bff},                      // just below the rounding point to infinity
        {65520.0f, 0x7c00},                      // rounds to infinity
        {1.0f + 1.0f / 2048, 0x3c00},            // a tie rounds to the even neighbour
        {1.0f + 3.0f / 2048, 0x3c02},
        {std::ldexp(1.0f, -24), 0x0001},         // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},         // tie between 0 and the smallest subnormal
        {std::ldexp(3.0f, -25), 0x0002},
        {std::ldexp(1.0f, -14), 0x0400},         // smallest normal
        {std::numeric_limits<float>::infinity(), 0x7c00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.bits) << c.value;
    }
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) {
        const auto half = static_cast<std::uint16_t>(bits);
        const float value = halfToFloat(half);
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(value))));
        } else {
            ASSERT_EQ(floatToHalf(value), half) << bits;
        }
    }
}

TEST(MLMultiArrayTest, StoresEveryTypeWithDenseStrides) {
    for (const auto type : {MLMultiArrayDataType::float16, MLMultiArrayDataType::float32, MLMultiArrayDataType::float64,
                            MLMultiArrayDataType::int32}) {
        MLMultiArray array({2, 3}, type, 1.5);
        EXPECT_EQ(array.strides(), (std::vector<std::int64_t>{3, 1}));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.dataPointer()) % 64, 0u);
        EXPECT_EQ(array.value({1, 2}), type == MLMultiArrayDataType::int32 ? 1.0 : 1.5);
        array.setValue(4, -2.0);
        EXPECT_EQ(array.value({1, 1}), -2.0);
    }
    MLMultiArray ints({1}, MLMultiArrayDataType::int32);
    ints.setValue(0, 1e12);
    EXPECT_EQ(ints.value(0), 2147483647.0);
    EXPECT_THROW(ints.value(1), CoreMLError);
    EXPECT_THROW(MLMultiArray({-1}, MLMultiArrayDataType::float32), CoreMLError);
}

TEST(MLMultiArrayTest, CopiesShareStorage) {
    MLMultiArray array({4}, MLMultiArrayDataType::float32);
    MLMultiArray copy = array;
    copy.setValue(2, 7.0);
    EXPECT_EQ(array.value(2), 7.0);
}

TEST(MLMultiArrayTest, WrapsStorageWithStridesAndDeallocator) {
    float storage[16] = {};
    for (int i = 0; i < 16; ++i) storage[i] = static_cast<float>(i);
    int released = 0;
    {
        // A [2, 3] view over rows padded to 8 elements.
        MLMultiArray view(storage, {2, 3}, MLMultiArrayDataType::float32, {8, 1}, [&](void*) { ++released; });
        EXPECT_FALSE(view.isContiguous());
        EXPECT_EQ(view.value(4), 9.0);
        EXPECT_EQ(view.value({1, 2}), 10.0);
        MLMultiArray copy = view;
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(released, 1);
    MLMultiArray unowned(storage + 8, {8}, MLMultiArrayDataType::float32, {1});
    EXPECT_EQ(unowned.value(0), 8.0);
    EXPECT_THROW(MLMultiArray(storage, {2, 3}, MLMultiArrayDataType::float32, {1}), CoreMLError);
}

}  // namespace
