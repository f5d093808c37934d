#include "Platform/MLX/MLXArray.hpp"

#include "Platform/MLX/MLX.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace platform::mlx;

TEST(MLXArray, HalfAndBfloat16ConversionsRoundToNearestEven) {
    struct Case {
        float value;
        std::uint16_t half;
        std::uint16_t bfloat;
    };
    const Case cases[] = {
        {1.0f, 0x3c00, 0x3f80},
        {-2.5f, 0xc100, 0xc020},
        {65504.0f, 0x7bff, 0x4780},
        {1e6f, 0x7c00, 0x4974},                      // beyond half range: infinity
        {5.9604645e-8f, 0x0001, 0x3380},             // smallest half subnormal
        {1.0009765625f, 0x3c01, 0x3f80},             // one half ulp above 1
        {1.00048828125f, 0x3c00, 0x3f80},            // exactly halfway: ties to even
        {0.0f, 0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
        EXPECT_EQ(floatToBfloat16(c.value), c.bfloat) << c.value;
    }
    EXPECT_FLOAT_EQ(halfToFloat(0x0001), 5.9604645e-8f);
    EXPECT_FLOAT_EQ(halfToFloat(0xc100), -2.5f);
    EXPECT_TRUE(std::isinf(halfToFloat(0x7c00)));
    EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(std::numeric_limits<float>::quiet_NaN()))));
    EXPECT_FLOAT_EQ(bfloat16ToFloat(0x3f80), 1.0f);
}

// Whole rows convert with the CPU's vector instructions, one value at a time
// elsewhere: both give the bits of the one-value conversions, ties,
// subnormals and overflow included.
TEST(MLXArray, HalfConversionsOfRowsMatchTheOneValueConversions) {
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-27, 17);
    std::vector<float> values = {1.00048828125f, 1.00146484375f, 65504.0f, 65519.0f, 65520.0f, 5.9604645e-8f,
                                 2.9802322e-8f, -0.0f, std::numeric_limits<float>::infinity()};
    while (values.size() < 1010) {
        const float sign = values.size() % 2 ? -1.0f : 1.0f;
        values.push_back(sign * std::ldexp(mantissa(generator), exponent(generator)));
    }
    const MLXArray floats(values, {10, 101});
    for (const MLXArray& source : {floats, transpose(floats, {1, 0})}) {
        const MLXArray halves = source.astype(Dtype::float16);
        const auto* bits = reinterpret_cast<const std::uint16_t*>(halves.storage()->data());
        const std::vector<float> row = source.toVector<float>();
        for (std::size_t i = 0; i < row.size(); ++i) ASSERT_EQ(bits[i], floatToHalf(row[i])) << row[i];
        const std::vector<float> back = halves.astype(Dtype::float32).toVector<float>();
        for (std::size_t i = 0; i < row.size(); ++i) ASSERT_EQ(back[i], halfToFloat(bits[i])) << row[i];
    }
}

TEST(MLXArray, AstypeConvertsBetweenEveryElementType) {
    const MLXArray values(std::vector<float>{-3.0f, 0.0f, 1.5f, 200.0f}, {4});
    EXPECT_EQ(values.astype(Dtype::int32).toVector<std::int32_t>(), (std::vector<std::int32_t>{-3, 0, 1, 200}));
    EXPECT_EQ(values.astype(Dtype::boolean).toVector<bool>(), (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(values.astype(Dtype::uint8).toVector<std::uint8_t>()[3], 200);
    EXPECT_EQ(values.astype(Dtype::bfloat16).toVector<float>(), values.toVector<float>());
    EXPECT_EQ(values.astype(Dtype::float16).astype(Dtype::float32).toVector<float>(), values.toVector<float>());
    EXPECT_EQ(values.astype(Dtype::int8).dtype(), Dtype::int8);
}

TEST(MLXArray, ViewsShareStorageAndCopiesDoNot) {
    const MLXArray x = arange(0, 24, 1, Dtype::float32);
    const MLXArray cube = reshape(x, {2, 3, 4});
    EXPECT_EQ(cube.storage(), x.storage());
    const MLXArray turned = transpose(cube, {2, 0, 1});
    EXPECT_EQ(turned.storage(), x.storage());
    EXPECT_FALSE(turned.isContiguous());
    EXPECT_EQ(turned.shape(), (Shape{4, 2, 3}));
    // Element [1, 0, 2] of the transpose is cube[0, 2, 1] = 9.
    EXPECT_EQ(turned.toVector<float>()[1 * 6 + 0 * 3 + 2], 9.0f);
    const MLXArray flat = reshape(turned, {-1});
    EXPECT_NE(flat.storage(), x.storage());
    EXPECT_EQ(flat.toVector<float>()[1], 4.0f);
    const MLXArray window = slice(cube, {1, 0, 1}, {2, 3, 4}, {1, 2, 2});
    EXPECT_EQ(window.shape(), (Shape{1, 2, 2}));
    EXPECT_EQ(window.toVector<float>(), (std::vector<float>{13, 15, 21, 23}));
    EXPECT_THROW(turned.data<float>(), MLXError);
}

TEST(MLXArray, TypePromotionFollowsMLX) {
    EXPECT_EQ(promoteTypes(Dtype::bfloat16, Dtype::float32), Dtype::float32);
    EXPECT_EQ(promoteTypes(Dtype::bfloat16, Dtype::float16), Dtype::float32);
    EXPECT_EQ(promoteTypes(Dtype::int32, Dtype::bfloat16), Dtype::bfloat16);
    EXPECT_EQ(promoteTypes(Dtype::boolean, Dtype::uint8), Dtype::uint8);
    EXPECT_EQ(promoteTypes(Dtype::uint8, Dtype::int32), Dtype::int32);
    // A plain number keeps the array's type.
    const MLXArray half = ones({2}, Dtype::bfloat16);
    EXPECT_EQ((half * 0.5).dtype(), Dtype::bfloat16);
    EXPECT_EQ((arange(3) * 2).dtype(), Dtype::int32);
    EXPECT_EQ((arange(3) * 0.5).dtype(), Dtype::float32);
    EXPECT_EQ((arange(3) * 0.5).toVector<float>(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(MLXArray, ItemAndErrors) {
    EXPECT_EQ(MLXArray(2.5f).item<float>(), 2.5f);
    EXPECT_EQ(MLXArray::scalar(7, Dtype::int32).item<std::int32_t>(), 7);
    EXPECT_THROW(arange(3).item<float>(), MLXError);
    EXPECT_THROW(arange(3).data<float>(), MLXError);  // int32 elements are not floats
    EXPECT_THROW(MLXArray(std::vector<float>{1, 2, 3}, {2, 2}), MLXError);
    EXPECT_THROW(reshape(arange(6), {4, -1}), MLXError);
    EXPECT_THROW(add(ones({2, 3}), ones({3, 2})), MLXError);
}

TEST(MLXArray, FreedLargeBuffersAreKeptUpToTheCacheLimit) {
    memory::clearCache();
    const std::int64_t floats = 1 << 19;  // 2 MiB
    const float* first = nullptr;
    {
        const MLXArray big = full({floats}, 1.0f);
        first = big.data<float>();
    }
    EXPECT_GE(memory::cacheMemory(), static_cast<std::size_t>(floats) * 4);
    {
        // The kept buffer serves the next array of its size, with the new values in it.
        const MLXArray again = full({floats}, 2.0f);
        EXPECT_EQ(again.data<float>(), first);
        EXPECT_EQ(again.data<float>()[floats - 1], 2.0f);
        EXPECT_EQ(memory::cacheMemory(), 0u);
    }
    // A limit of zero keeps nothing, and drops what was kept.
    const std::size_t previous = memory::setCacheLimit(0);
    EXPECT_EQ(memory::cacheMemory(), 0u);
    { const MLXArray big = full({floats}, 1.0f); }
    EXPECT_EQ(memory::cacheMemory(), 0u);
    memory::setCacheLimit(previous);
    { const MLXArray big = full({floats}, 1.0f); }
    memory::clearCache();
    EXPECT_EQ(memory::cacheMemory(), 0u);
}

TEST(MLXArray, LargeZerosAreZeroWhateverTheCacheKeptAndAreNotKept) {
    memory::clearCache();
    const std::int64_t floats = 1 << 19;  // 2 MiB, a size the cache keeps
    { const MLXArray ones = full({floats}, 1.0f); }
    ASSERT_GE(memory::cacheMemory(), static_cast<std::size_t>(floats) * 4);
    const std::size_t kept = memory::cacheMemory();
    {
        MLXArray placeholder = zeros({floats});
        const std::vector<float> values = placeholder.toVector<float>();
        EXPECT_EQ(std::count(values.begin(), values.end(), 0.0f), floats);
        placeholder.mutableData<float>()[floats - 1] = 3.0f;
        EXPECT_EQ(placeholder.toVector<float>()[floats - 1], 3.0f);
        // Its pages are the system's own, not the kept buffer of ones.
        EXPECT_EQ(memory::cacheMemory(), kept);
    }
    EXPECT_EQ(memory::cacheMemory(), kept);
    EXPECT_EQ(zeros({floats}).toVector<float>()[floats - 1], 0.0f);
    const MLXArray small = zeros({16}, Dtype::int32);
    EXPECT_EQ(small.toVector<std::int32_t>(), std::vector<std::int32_t>(16, 0));
    memory::clearCache();
}

TEST(MLXArray, MemoryCountersFollowLiveBuffers) {
    const std::size_t before = memory::activeMemory();
    {
        const MLXArray big = zeros({1024, 256});
        EXPECT_GE(memory::activeMemory(), before + 1024 * 256 * 4);
        EXPECT_GE(memory::peakMemory(), memory::activeMemory());
    }
    EXPECT_EQ(memory::activeMemory(), before);
    const std::size_t previous = memory::setWiredLimit(1000);
    EXPECT_EQ(memory::setWiredLimit(previous), 1000u);
}
