#include "Platform/MLX/Ops/Quantized.hpp"

#include "Platform/MLX/MLX.hpp"
#include "tests/Platform/MLX/MLXTestSupport.hpp"

using namespace platform::mlx;
using mlxtest::allClose;

namespace {

struct Variant {
    const char* name;
    int groupSize;
    int bits;
};

// The "_rest" rows end in a run of fewer than 16 packed words.
constexpr Variant kVariants[] = {{"g32_b4", 32, 4},       {"g64_b4", 64, 4},       {"g128_b4", 128, 4},
                                 {"g32_b8", 32, 8},       {"g64_b8", 64, 8},       {"g128_b8", 128, 8},
                                 {"g32_b4_rest", 32, 4}, {"g64_b4_rest", 64, 4}, {"g32_b8_rest", 32, 8}};

}  // namespace

TEST(Quantized, HandPackedWordsHoldTheFirstValueInTheLowBits) {
    // 4 bits: word 0x76543210 holds 0, 1, …, 7; 0xFEDCBA98 holds 8 … 15.
    const std::vector<std::uint32_t> fourBit{0x76543210u, 0xFEDCBA98u, 0x01234567u, 0x89ABCDEFu};
    // 8 bits: word 0x03020100 holds 0, 1, 2, 3.
    std::vector<std::uint32_t> eightBit;
    for (std::uint32_t w = 0; w < 8; ++w) {
        const std::uint32_t first = 4 * w;
        eightBit.push_back(first | (first + 1) << 8 | (first + 2) << 16 | (first + 3) << 24);
    }
    const MLXArray scale(std::vector<float>{0.5f}, {1, 1});
    const MLXArray bias(std::vector<float>{-1.0f}, {1, 1});
    std::vector<float> expected4;
    for (int q = 0; q < 16; ++q) expected4.push_back(0.5f * q - 1.0f);
    for (int q : {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8}) expected4.push_back(0.5f * q - 1.0f);
    std::vector<float> expected8;
    for (int q = 0; q < 32; ++q) expected8.push_back(0.5f * q - 1.0f);

    EXPECT_EQ(dequantize(MLXArray(fourBit, {1, 4}), scale, bias, 32, 4).toVector<float>(), expected4);
    EXPECT_EQ(dequantize(MLXArray(eightBit, {1, 8}), scale, bias, 32, 8).toVector<float>(), expected8);
    // Our own quantize packs the same words back.
    const QuantizedArrays again = quantize(MLXArray(expected4, {1, 32}), 32, 4);
    EXPECT_EQ(again.weight.toVector<std::uint32_t>(), fourBit);
    EXPECT_FLOAT_EQ(again.scales.item<float>(), 0.5f);
    EXPECT_FLOAT_EQ(again.biases.item<float>(), -1.0f);
}

TEST(Quantized, QuantizeAndDequantizeMatchTheNumpyReference) {
    const mlxtest::References ref("quantized.safetensors");
    for (const Variant& v : kVariants) {
        const std::string name = v.name;
        const QuantizedArrays ours = quantize(ref[name + ".w"], v.groupSize, v.bits);
        EXPECT_EQ(ours.weight.toVector<std::uint32_t>(), ref[name + ".weight"].toVector<std::uint32_t>()) << name;
        EXPECT_TRUE(allClose(ours.scales, ref[name + ".scales"], 1e-7f, 1e-6f)) << name;
        EXPECT_TRUE(allClose(ours.biases, ref[name + ".biases"], 0.0f, 0.0f)) << name;
        const MLXArray restored =
            dequantize(ref[name + ".weight"], ref[name + ".scales"], ref[name + ".biases"], v.groupSize, v.bits);
        EXPECT_TRUE(allClose(restored, ref[name + ".dequantized"], 1e-6f, 1e-6f)) << name;
        // The round trip stays within half a step of the original.
        const float step = max(ours.scales).item<float>();
        EXPECT_TRUE(allClose(restored, ref[name + ".w"], step / 2 + 1e-6f, 0.0f)) << name;
    }
}

TEST(Quantized, MatmulEqualsTheDequantizedFloatProduct) {
    const mlxtest::References ref("quantized.safetensors");
    random::seed(7);
    for (const Variant& v : kVariants) {
        const std::string name = v.name;
        // Scales and biases as the published checkpoints store them, and the other float types.
        for (const Dtype tableType : {Dtype::bfloat16, Dtype::float16, Dtype::float32}) {
            const MLXArray weight = ref[name + ".weight"];
            const MLXArray scales = ref[name + ".scales"].astype(tableType);
            const MLXArray biases = ref[name + ".biases"].astype(tableType);
            const MLXArray dense = dequantize(weight, scales, biases, v.groupSize, v.bits, Dtype::float32);
            const std::int64_t inputs = dense.dim(1);
            // One row and 3 rows take the direct paths, 2 × 10 rows the blocked one.
            for (const Shape& shape : {Shape{1, inputs}, Shape{3, inputs}, Shape{2, 10, inputs}}) {
                const MLXArray x = random::uniform(-1, 1, shape);
                const MLXArray expected = matmul(x, transpose(dense));
                const MLXArray actual = quantizedMatmul(x, weight, scales, biases, v.groupSize, v.bits);
                EXPECT_EQ(actual.dtype(), promoteTypes(Dtype::float32, tableType));
                EXPECT_TRUE(allClose(actual.astype(Dtype::float32), expected, 1e-4f, 1e-4f))
                    << name << " " << dtypeName(tableType) << " " << shapeText(shape);
            }
        }
    }
}

// A layer of more outputs than one dequantized panel holds, and more rows
// than one tile, so that panel and tile edges fall inside the product.
TEST(Quantized, MatmulOverManyPanelsAndTiles) {
    random::seed(11);
    const QuantizedArrays q = quantize(random::uniform(-1, 1, {130, 256}), 64, 4);
    const MLXArray dense = dequantize(q.weight, q.scales, q.biases, 64, 4);
    for (const std::int64_t rows : {1, 16, 17, 300}) {
        const MLXArray x = random::uniform(-1, 1, {rows, 256});
        const MLXArray actual = quantizedMatmul(x, q.weight, q.scales, q.biases, 64, 4);
        EXPECT_TRUE(allClose(actual, matmul(x, transpose(dense)), 1e-4f, 1e-4f)) << rows << " rows";
    }
}

// Matrices of different heights in one pass: chunks of the joined range
// cross from one matrix into the next.
TEST(Quantized, SeveralMatricesOfOneInputEqualTheirOwnProducts) {
    random::seed(13);
    std::vector<QuantizedArrays> weights;
    for (const std::int64_t outputs : {130, 7, 300}) weights.push_back(quantize(random::uniform(-1, 1, {outputs, 256}), 64, 4));
    weights[1].scales = weights[1].scales.astype(Dtype::bfloat16);
    weights[1].biases = weights[1].biases.astype(Dtype::bfloat16);
    for (const std::int64_t rows : {1, 3, 20}) {
        const MLXArray x = random::uniform(-1, 1, {rows, 256});
        const std::vector<MLXArray> together = quantizedMatmuls(x, weights, 64, 4);
        ASSERT_EQ(together.size(), weights.size());
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const QuantizedArrays& q = weights[i];
            const MLXArray alone = quantizedMatmul(x, q.weight, q.scales, q.biases, 64, 4);
            EXPECT_EQ(together[i].shape(), alone.shape());
            EXPECT_TRUE(allClose(together[i], alone, 0.0f, 0.0f)) << rows << " rows, matrix " << i;
        }
    }
    weights.push_back(quantize(random::uniform(-1, 1, {8, 128}), 64, 4));
    EXPECT_THROW(quantizedMatmuls(ones({1, 256}), weights, 64, 4), MLXError);
    EXPECT_TRUE(quantizedMatmuls(ones({1, 256}), {}, 64, 4).empty());
}

TEST(Quantized, EmbeddingRowsDequantizeFromGatheredRows) {
    const mlxtest::References ref("quantized.safetensors");
    const MLXArray ids(std::vector<std::int32_t>{5, 0, 5}, {3});
    const MLXArray rows = dequantize(take(ref["g64_b4.weight"], ids, 0), take(ref["g64_b4.scales"], ids, 0),
                                     take(ref["g64_b4.biases"], ids, 0), 64, 4);
    EXPECT_TRUE(allClose(rows, take(ref["g64_b4.dequantized"], ids, 0), 1e-6f, 1e-6f));
}

TEST(Quantized, RefusesLayoutsThatDoNotFit) {
    const mlxtest::References ref("quantized.safetensors");
    const MLXArray weight = ref["g64_b4.weight"];  // [6, 16] words: 6 rows of 128 values
    const MLXArray scales = ref["g64_b4.scales"];
    const MLXArray biases = ref["g64_b4.biases"];
    EXPECT_THROW(dequantize(weight, scales, biases, 32, 4), MLXError);       // wrong group size for the scales
    EXPECT_THROW(dequantize(weight, scales, biases, 64, 3), MLXError);       // unsupported width
    EXPECT_THROW(dequantize(weight.astype(Dtype::int32), scales, biases, 64, 4), MLXError);
    EXPECT_THROW(quantizedMatmul(ones({2, 64}), weight, scales, biases, 64, 4), MLXError);
    EXPECT_THROW(quantize(ones({4, 48}), 32, 4), MLXError);
}
