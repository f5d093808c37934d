#include "Platform/CoreML/MLTensor.hpp"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace {

using namespace platform::coreml;

TEST(MLTensorTest, StoresValuesAsItsScalarTypeDoes) {
    const MLMultiArray halves = MLTensor({2}, {0.1, 70000}, ElementType::fp16).shapedArray(MLMultiArrayDataType::float32);
    EXPECT_EQ(halves.value(0), roundToHalf(0.1f));
    EXPECT_TRUE(std::isinf(halves.value(1)));
    const MLMultiArray ints = MLTensor({3}, {2.9, -2.9, 1e12}, ElementType::int32).shapedArray(MLMultiArrayDataType::float64);
    EXPECT_EQ(ints.value(0), 2);
    EXPECT_EQ(ints.value(1), -2);
    EXPECT_EQ(ints.value(2), 2147483647);
}

TEST(MLTensorTest, RejectsValuesThatDoNotFitTheShape) {
    EXPECT_THROW(MLTensor({2, 2}, {1, 2, 3}), CoreMLError);
    EXPECT_THROW(MLTensor({1}, {1}, ElementType::string), CoreMLError);
    const MLTensor empty({0, 4}, {});
    EXPECT_EQ(empty.shapedArray(MLMultiArrayDataType::int32).count(), 0);
}

}  // namespace
