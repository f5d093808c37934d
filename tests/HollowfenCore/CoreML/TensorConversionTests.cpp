#include "HollowfenCore/CoreML/TensorConversion.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HollowfenCore/Core/HollowfenCoreError.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace hollowfen {
namespace {

using platform::coreml::ElementType;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using platform::coreml::MLTensor;

struct ConversionCase {
    std::string name;
    MLTensor tensor;
    std::vector<std::int64_t> ints;
    std::vector<float> floats;
    MLMultiArrayDataType arrayType;
};

std::vector<ConversionCase> conversionCases() {
    return {
        {"fp32", MLTensor({2, 2}, {1.5, -2, 3.75, -0.5}), {1, -2, 3, 0}, {1.5f, -2, 3.75f, -0.5f},
         MLMultiArrayDataType::float32},
        {"fp16", MLTensor({2}, {1.5, -2}, ElementType::fp16), {1, -2}, {1.5f, -2}, MLMultiArrayDataType::float16},
        // The extremes show the widening keeps the sign and every bit.
        {"int32", MLTensor({1, 3}, {-2147483648.0, 7, 2147483647.0}, ElementType::int32),
         {-2147483648LL, 7, 2147483647LL}, {-2147483648.0f, 7, 2147483648.0f}, MLMultiArrayDataType::int32},
    };
}

TEST(HollowfenTensorConversion, ReadsEachSupportedScalarType) {
    for (const ConversionCase& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toIntArray(c.tensor), c.ints);
        EXPECT_EQ(toFloatArray(c.tensor), c.floats);
        const MLMultiArray array = toMLMultiArray(c.tensor);
        EXPECT_EQ(array.shape(), c.tensor.shape());
        EXPECT_EQ(array.dataType(), c.arrayType);
        // Integer arrays hold what the 32 bits hold, past float precision.
        const bool integers = c.arrayType == MLMultiArrayDataType::int32;
        for (std::size_t i = 0; i < c.floats.size(); ++i) {
            const double expected = integers ? static_cast<double>(c.ints[i]) : c.floats[i];
            EXPECT_EQ(array.value(static_cast<std::int64_t>(i)), expected);
        }
    }
}

TEST(HollowfenTensorConversion, HalfArrayKeepsTheHalfBits) {
    const MLMultiArray array = toMLMultiArray(MLTensor({2}, {1.5, -2}, ElementType::fp16));
    const auto* bits = static_cast<const std::uint16_t*>(array.dataPointer());
    EXPECT_EQ(bits[0], 0x3E00);
    EXPECT_EQ(bits[1], 0xC000);
}

TEST(HollowfenTensorConversion, TensorFromAStridedArrayKeepsElementOrder) {
    // Column-major storage of [[1, 2, 3], [4, 5, 6]].
    std::vector<std::int32_t> storage{1, 4, 2, 5, 3, 6};
    const MLMultiArray columns(storage.data(), {2, 3}, MLMultiArrayDataType::int32, {1, 2});
    const MLTensor tensor(columns);
    EXPECT_EQ(tensor.scalarType(), ElementType::int32);
    EXPECT_EQ(toIntArray(tensor), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(toMLMultiArray(tensor).isContiguous());
}

TEST(HollowfenTensorConversion, OtherScalarTypesAreNamedInTheError) {
    const MLMultiArray doubles({2}, MLMultiArrayDataType::float64, 2.5);
    const std::vector<std::pair<MLTensor, std::string>> cases{
        {MLTensor(doubles), "Unsupported scalar type: fp64"},
        {MLTensor({2}, {3, -4}, ElementType::int8), "Unsupported scalar type: int8"},
    };
    for (const auto& [tensor, message] : cases) {
        SCOPED_TRACE(message);
        try {
            toFloatArray(tensor);
            FAIL() << "toFloatArray accepted the tensor";
        } catch (const HollowfenCoreError& error) {
            EXPECT_EQ(error.kind(), HollowfenCoreError::Kind::unsupportedScalarType);
            EXPECT_EQ(error.what(), message);
        }
        try {
            toMLMultiArray(tensor);
            FAIL() << "toMLMultiArray accepted the tensor";
        } catch (const HollowfenCoreError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // Integer reading asks for 32-bit integers whatever the tensor holds.
    EXPECT_EQ(toIntArray(cases[0].first), (std::vector<std::int64_t>{2, 2}));
    EXPECT_EQ(toIntArray(cases[1].first), (std::vector<std::int64_t>{3, -4}));
}

}  // namespace
}  // namespace hollowfen
