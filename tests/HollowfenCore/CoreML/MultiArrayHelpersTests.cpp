#include <cstdint>

#include <gtest/gtest.h>

#include "HollowfenCore/CoreML/ComputeUnitsText.hpp"
#include "HollowfenCore/CoreML/HalfPixelBuffer.hpp"
#include "HollowfenCore/CoreML/MLMultiArrayCreationError.hpp"
#include "HollowfenCore/CoreML/MultiArrayHelpers.hpp"
#include "Platform/CoreML/CoreMLError.hpp"

namespace hollowfen {
namespace {

using platform::coreml::CoreMLError;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

const std::uint16_t* halves(const MLMultiArray& array) { return static_cast<const std::uint16_t*>(array.dataPointer()); }

TEST(HollowfenMultiArray, FillsOnlyWithAValueOfTheArraysType) {
    MLMultiArray filled = makeMultiArray({2, 3}, MLMultiArrayDataType::float32, 0.5f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(filled.value(i), 0.5);
    MLMultiArray untouched = makeMultiArray({2, 3}, MLMultiArrayDataType::float32, 0.5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(untouched.value(i), 0.0);
    MLMultiArray ints = makeMultiArray({4}, MLMultiArrayDataType::int32, std::int32_t{-3});
    EXPECT_EQ(ints.value(3), -3);
    EXPECT_EQ(makeMultiArray({2}, MLMultiArrayDataType::float32, std::int32_t{0}).value(0), 0.0);
}

TEST(HollowfenMultiArray, HalfArraysLieOverAPixelBuffer) {
    MLMultiArray array = makeMultiArray({1, 2, 3}, MLMultiArrayDataType::float16, Float16::fromFloat(-10000));
    EXPECT_EQ(array.count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(halves(array)[i], 0xF0E2);
    try {
        makeMultiArray({}, MLMultiArrayDataType::float16, Float16{});
        FAIL() << "an empty shape has no pixel buffer";
    } catch (const MLMultiArrayCreationError& error) {
        EXPECT_STREQ(error.what(), "Failed to create IOSurface-backed pixel buffer for MLMultiArray");
    }
}

TEST(HollowfenMultiArray, PixelBufferSize) {
    auto buffer = HalfPixelBuffer::forShape({1, 80, 3000});
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->width(), 3000);
    EXPECT_EQ(buffer->height(), 80);
    EXPECT_EQ(HalfPixelBuffer::forShape({5})->height(), 1);
    EXPECT_FALSE(HalfPixelBuffer::forShape({}));
    EXPECT_FALSE(HalfPixelBuffer::forShape({2, 0}));
}

TEST(HollowfenMultiArray, IntArrayFromTokenIds) {
    MLMultiArray array = multiArrayFromInts({5, 6, 7}, 3);
    EXPECT_EQ(array.shape(), (std::vector<std::int64_t>{1, 1, 3}));
    EXPECT_EQ(array.dataType(), MLMultiArrayDataType::int32);
    EXPECT_EQ(array.value(0), 5);
    EXPECT_EQ(array.value(2), 7);
    EXPECT_THROW(multiArrayFromInts({1}, 0), CoreMLError);
    EXPECT_THROW(multiArrayFromInts({std::int64_t{1} << 40}, 2), CoreMLError);
}

TEST(HollowfenMultiArray, LinearOffsetUsesTheShorterList) {
    MLMultiArray array({1, 10, 10}, MLMultiArrayDataType::float32);
    EXPECT_EQ(linearOffset(array, {0, 2, 5}, std::vector<std::int64_t>{100, 10, 1}), 25);
    EXPECT_EQ(linearOffset(array, {0, 2, 5}, std::vector<std::int64_t>{100, 10}), 20);
    EXPECT_EQ(linearOffset(array, {0, 3, 4}), 34);
}

TEST(HollowfenMultiArray, FillLastDimensionWritesHalfBitPatterns) {
    struct Case {
        std::uint16_t bits;
        std::int64_t begin, end;
    };
    // Negative infinity forbids a token; -10000 hides a cache column.
    for (Case c : {Case{0xFC00, 2, 5}, Case{Float16::fromFloat(-10000).bits, 0, 1}, Case{0xFC00, 3, 3}}) {
        MLMultiArray logits = makeMultiArray({1, 1, 6}, MLMultiArrayDataType::float16, Float16::fromFloat(1));
        fillLastDimension(logits, c.begin, c.end, Float16{c.bits});
        for (std::int64_t i = 0; i < 6; ++i) {
            std::uint16_t expected = i >= c.begin && i < c.end ? c.bits : Float16::fromFloat(1).bits;
            EXPECT_EQ(halves(logits)[i], expected) << "element " << i;
        }
    }
    EXPECT_EQ(Float16::fromFloat(-10000).bits, 0xF0E2);
}

TEST(HollowfenMultiArray, FillLastDimensionHonoursStrides) {
    std::vector<std::uint16_t> storage(12, 0);
    MLMultiArray strided(storage.data(), {1, 1, 4}, MLMultiArrayDataType::float16, {12, 12, 3});
    fillLastDimension(strided, 1, 3, Float16{0xFC00});
    EXPECT_EQ(storage, (std::vector<std::uint16_t>{0, 0, 0, 0xFC00, 0, 0, 0xFC00, 0, 0, 0, 0, 0}));
}

TEST(HollowfenMultiArray, FillLastDimensionRefusesOtherArrays) {
    MLMultiArray wrongShape = makeMultiArray({2, 1, 4}, MLMultiArrayDataType::float16, Float16{});
    EXPECT_THROW(fillLastDimension(wrongShape, 0, 1, Float16{}), CoreMLError);
    MLMultiArray wrongType({1, 1, 4}, MLMultiArrayDataType::float32);
    EXPECT_THROW(fillLastDimension(wrongType, 0, 1, Float16{}), CoreMLError);
    MLMultiArray half = makeMultiArray({1, 1, 4}, MLMultiArrayDataType::float16, Float16{});
    EXPECT_THROW(fillLastDimension(half, 2, 5, Float16{}), CoreMLError);
}

TEST(HollowfenMultiArray, FillSingleElements) {
    MLMultiArray array({2, 3}, MLMultiArrayDataType::float32);
    fill(array, {{0, 1}, {1, 2}}, 4.5f);
    EXPECT_EQ(array.value(std::vector<std::int64_t>{0, 1}), 4.5);
    EXPECT_EQ(array.value(std::vector<std::int64_t>{1, 2}), 4.5);
    EXPECT_EQ(array.value(std::vector<std::int64_t>{0, 0}), 0);
    MLMultiArray half = makeMultiArray({1, 1, 3}, MLMultiArrayDataType::float16, Float16{});
    fill(half, {{0, 0, 2}}, Float16{0xFC00});
    EXPECT_EQ(halves(half)[2], 0xFC00);
    EXPECT_THROW(fill(array, {{0, 0}}, 1.0), CoreMLError);
    EXPECT_THROW(fill(array, {{2, 0}}, 1.0f), CoreMLError);
}

TEST(HollowfenMultiArray, ComputeUnitTexts) {
    using platform::coreml::MLComputeUnits;
    EXPECT_EQ(computeUnitsDescription(MLComputeUnits::cpuAndNeuralEngine), "cpuAndNeuralEngine");
    EXPECT_EQ(computeUnitsDisplayName(MLComputeUnits::cpuAndNeuralEngine), "Neural Engine");
    EXPECT_EQ(computeUnitsDisplayName(MLComputeUnits::cpuAndGPU), "GPU");
    EXPECT_EQ(computeUnitsDisplayName(MLComputeUnits::all), "All");
    EXPECT_EQ(computeUnitsDescription(MLComputeUnits::cpuOnly), "cpuOnly");
}

}  // namespace
}  // namespace hollowfen
