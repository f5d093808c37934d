#include "Platform/MLX/MLX.hpp"
#include "tests/Platform/MLX/MLXTestSupport.hpp"

#include <cmath>
#include <limits>

using namespace platform::mlx;
using mlxtest::allClose;

TEST(NetworkLayers, NormsMatchNumpy) {
    const mlxtest::References ref("nn.safetensors");
    EXPECT_TRUE(allClose(fast::layerNorm(ref["x"], ref["w"], ref["b"], 1e-5f), ref["layer_norm"], 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(fast::layerNorm(ref["x"], std::nullopt, std::nullopt, 1e-5f), ref["layer_norm_plain"], 1e-5f,
                         1e-4f));
    EXPECT_TRUE(allClose(fast::rmsNorm(ref["x"], ref["w"], 1e-6f), ref["rms_norm"], 1e-5f, 1e-4f));
    const MLXArray half = fast::rmsNorm(ref["x"].astype(Dtype::bfloat16), ref["w"], 1e-6f);
    EXPECT_EQ(half.dtype(), Dtype::bfloat16);
    EXPECT_TRUE(allClose(half, ref["rms_norm"], 0.05f, 0.02f));
    EXPECT_THROW(fast::rmsNorm(ref["x"], ones({7}), 1e-6f), MLXError);
}

TEST(NetworkLayers, RopeBothFormsAndPartialRotation) {
    const mlxtest::References ref("nn.safetensors");
    const MLXArray r = ref["r"];  // [1, 2, 5, 8]
    EXPECT_TRUE(allClose(fast::rope(r, 8, true, 10000.0f, 1.0f, 3), ref["rope_traditional"], 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(fast::rope(r, 8, false, 10000.0f, 1.0f, 3), ref["rope_halves"], 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(fast::rope(r, 6, false, 500.0f, 0.5f, 0), ref["rope_partial"], 1e-5f, 1e-4f));
    // A strided input ([B, L, H, D] viewed as [B, H, L, D]) rotates by its own positions.
    const MLXArray strided = transpose(transpose(r, {0, 2, 1, 3}).contiguous(), {0, 2, 1, 3});
    EXPECT_TRUE(allClose(fast::rope(strided, 8, false, 10000.0f, 1.0f, 3), ref["rope_halves"], 1e-5f, 1e-4f));
    EXPECT_THROW(fast::rope(r, 7, false, 10000.0f, 1.0f, 0), MLXError);
}

TEST(NetworkLayers, GroupedQueryAttentionWithEveryMaskKind) {
    const mlxtest::References ref("nn.safetensors");
    const MLXArray q = ref["q"];  // [1, 4, 3, 8]: 4 query heads over
    const MLXArray k = ref["k"];  // [1, 2, 5, 8]: 2 key/value heads
    const MLXArray v = ref["v"];  // [1, 2, 5, 6]
    const float scale = 1.0f / std::sqrt(8.0f);
    using fast::AttentionMask;
    EXPECT_TRUE(allClose(fast::scaledDotProductAttention(q, k, v, scale), ref["attention_plain"], 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(fast::scaledDotProductAttention(q, k, v, scale, AttentionMask::fromArray(ref["mask"])),
                         ref["attention_mask"], 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(fast::scaledDotProductAttention(q, k, v, scale, AttentionMask::causal()),
                         ref["attention_causal"], 1e-5f, 1e-4f));
    EXPECT_TRUE(allClose(fast::scaledDotProductAttention(q, k, v, scale, AttentionMask::fromArray(ref["keep"])),
                         ref["attention_keep"], 1e-5f, 1e-4f));
    // An all-zero mask changes nothing; a query that sees no key gets zeros.
    EXPECT_TRUE(allClose(fast::scaledDotProductAttention(q, k, v, scale, AttentionMask::fromArray(zeros({3, 5}))),
                         ref["attention_plain"], 1e-6f, 1e-5f));
    const MLXArray blind = fast::scaledDotProductAttention(q, k, v, scale, AttentionMask::fromArray(zeros({3, 5}, Dtype::boolean)));
    EXPECT_EQ(max(abs(blind)).item<float>(), 0.0f);
    EXPECT_THROW(fast::scaledDotProductAttention(q, sliceAxis(k, 1, 0, 1), v, scale), MLXError);
    EXPECT_THROW(fast::scaledDotProductAttention(ref["k"], ref["q"], ref["q"], scale), MLXError);  // 2 heads over 4
}

// Decoding reads the cache where it is: half-precision keys and values, and
// a cache grown in place (with room between its heads), give what a float32
// copy of them gives, bit for bit.
TEST(NetworkLayers, OneQueryReadsTypedAndGrownCachesInPlace) {
    random::seed(12);
    const MLXArray q = random::uniform(-1, 1, {1, 4, 1, 8});
    MLXArray k = random::uniform(-1, 1, {1, 2, 5, 8});
    MLXArray v = random::uniform(-1, 1, {1, 2, 5, 6});
    for (int i = 0; i < 3; ++i) {
        k = appendAlong(k, random::uniform(-1, 1, {1, 2, 1, 8}), 2);
        v = appendAlong(v, random::uniform(-1, 1, {1, 2, 1, 6}), 2);
    }
    ASSERT_FALSE(k.isContiguous());
    const auto attend = [&](const MLXArray& keys, const MLXArray& values) {
        return fast::scaledDotProductAttention(q, keys, values, 0.35f, fast::AttentionMask::fromArray(zeros({1, 8}))).toVector<float>();
    };
    EXPECT_EQ(attend(k, v), attend(k.contiguous(), v.contiguous()));
    for (const Dtype type : {Dtype::bfloat16, Dtype::float16}) {
        const MLXArray kt = k.astype(type), vt = v.astype(type);
        EXPECT_EQ(attend(kt, vt), attend(kt.astype(Dtype::float32), vt.astype(Dtype::float32))) << dtypeName(type);
    }
}

// A float16 cache is read as its own halves: one query row, a few rows,
// prefill, head ratios of 1 to 4, key counts off the blocks of 4 and 16 and
// depths off whole vectors, and a cache grown in place in float16, all
// against the float32 path on the same rounded keys and values.
TEST(NetworkLayers, HalfKeysAndValuesAttendAsTheirFloat32Values) {
    struct Case {
        std::int64_t queryHeads, kvHeads, queries, keys, depth, valueDepth;
        fast::AttentionMask::Mode mask;
    };
    using Mode = fast::AttentionMask::Mode;
    const std::vector<Case> cases = {
        {2, 1, 1, 37, 20, 18, Mode::none},       // one row, scalar tails
        {16, 8, 1, 300, 128, 128, Mode::none},   // one row over stretches, Qwen3's heads
        {8, 2, 3, 45, 32, 32, Mode::causal},     // a few rows, four query heads a key head
        {4, 1, 20, 20, 32, 24, Mode::causal},    // prefill
        {4, 2, 24, 61, 16, 16, Mode::array},     // prefill after a cache
        {3, 3, 5, 77, 8, 8, Mode::array},        // one key head a query head
    };
    random::seed(14);
    for (const Case& c : cases) {
        const MLXArray q = random::uniform(-1, 1, {1, c.queryHeads, c.queries, c.depth});
        const MLXArray k = random::uniform(-1, 1, {1, c.kvHeads, c.keys, c.depth}).astype(Dtype::float16);
        const MLXArray v = random::uniform(-1, 1, {1, c.kvHeads, c.keys, c.valueDepth}).astype(Dtype::float16);
        const fast::AttentionMask mask = c.mask == Mode::causal ? fast::AttentionMask::causal()
                                         : c.mask == Mode::array
                                             ? fast::AttentionMask::fromArray(random::uniform(-2, 0, {c.queries, c.keys}))
                                             : fast::AttentionMask::none();
        EXPECT_TRUE(allClose(fast::scaledDotProductAttention(q, k, v, 0.3f, mask),
                             fast::scaledDotProductAttention(q, k.astype(Dtype::float32), v.astype(Dtype::float32), 0.3f,
                                                             mask),
                             1e-6f, 1e-6f))
            << c.queryHeads << " heads over " << c.kvHeads << ", " << c.queries << " x " << c.keys;
    }
    MLXArray k = random::uniform(-1, 1, {1, 2, 30, 20}).astype(Dtype::float16);
    MLXArray v = random::uniform(-1, 1, {1, 2, 30, 20}).astype(Dtype::float16);
    for (int i = 0; i < 5; ++i) {
        k = appendAlong(k, random::uniform(-1, 1, {1, 2, 1, 20}).astype(Dtype::float16), 2);
        v = appendAlong(v, random::uniform(-1, 1, {1, 2, 1, 20}).astype(Dtype::float16), 2);
    }
    ASSERT_EQ(k.dtype(), Dtype::float16);
    ASSERT_FALSE(k.isContiguous());
    const MLXArray q = random::uniform(-1, 1, {1, 4, 1, 20});
    EXPECT_TRUE(allClose(fast::scaledDotProductAttention(q, k, v, 0.3f),
                         fast::scaledDotProductAttention(q, k.astype(Dtype::float32), v.astype(Dtype::float32), 0.3f),
                         1e-6f, 1e-6f));
}

TEST(NetworkLayers, LongQueryBlocksAgreeWithOneQueryAtATime) {
    // 20 queries per head go through the blocked BLAS path, one query through
    // the direct loops (checked against numpy above); both must agree.
    random::seed(11);
    const MLXArray q = random::uniform(-1, 1, {1, 4, 20, 8});
    const MLXArray k = random::uniform(-1, 1, {1, 2, 24, 8});
    const MLXArray v = random::uniform(-1, 1, {1, 2, 24, 8});
    const MLXArray mask = random::uniform(-2, 0, {20, 24});
    const MLXArray together = fast::scaledDotProductAttention(q, k, v, 0.35f, fast::AttentionMask::fromArray(mask));
    const MLXArray causal = fast::scaledDotProductAttention(q, k, v, 0.35f, fast::AttentionMask::causal());
    for (std::int64_t i = 0; i < 20; ++i) {
        const MLXArray query = sliceAxis(q, 2, i, i + 1);
        const MLXArray row = sliceAxis(mask, 0, i, i + 1);
        EXPECT_TRUE(allClose(fast::scaledDotProductAttention(query, k, v, 0.35f, fast::AttentionMask::fromArray(row)),
                             sliceAxis(together, 2, i, i + 1), 1e-5f, 1e-4f)) << i;
        // Query i of 20 against 24 keys sees keys 0 … i + 4.
        const MLXArray hidden = greater(arange(24), MLXArray::scalar(static_cast<double>(i + 4), Dtype::int32));
        const MLXArray causalRow = where(hidden, MLXArray(-1e9f), MLXArray(0.0f));
        EXPECT_TRUE(allClose(fast::scaledDotProductAttention(query, k, v, 0.35f, fast::AttentionMask::fromArray(causalRow)),
                             sliceAxis(causal, 2, i, i + 1), 1e-5f, 1e-4f)) << i;
    }
}

TEST(NetworkLayers, OneQueryOverALongCacheAgreesWithTheBlockedPath) {
    // 300 keys are cut into stretches taken by several threads and joined by
    // their softmax sums; depths that fill no whole vector take the tails.
    random::seed(13);
    const MLXArray q = random::uniform(-1, 1, {1, 4, 20, 20});
    const MLXArray k = random::uniform(-1, 1, {1, 2, 300, 20});
    const MLXArray v = random::uniform(-1, 1, {1, 2, 300, 18});
    const MLXArray scores = random::uniform(-2, 0, {20, 300});
    // The first half of the keys hidden: whole stretches see nothing.
    const MLXArray firstHalf = where(less(arange(300), MLXArray::scalar(160.0, Dtype::int32)),
                                     MLXArray(-std::numeric_limits<float>::infinity()), MLXArray(0.0f));
    for (const MLXArray& mask : {scores, scores + firstHalf}) {
        const MLXArray together = fast::scaledDotProductAttention(q, k, v, 0.3f, fast::AttentionMask::fromArray(mask));
        for (std::int64_t i = 0; i < 20; i += 7) {
            const MLXArray one = fast::scaledDotProductAttention(sliceAxis(q, 2, i, i + 1), k, v, 0.3f,
                                                                 fast::AttentionMask::fromArray(sliceAxis(mask, 0, i, i + 1)));
            EXPECT_TRUE(allClose(one, sliceAxis(together, 2, i, i + 1), 1e-5f, 1e-4f)) << i;
        }
    }
    const MLXArray blind = fast::scaledDotProductAttention(sliceAxis(q, 2, 0, 1), k, v, 0.3f,
                                                           fast::AttentionMask::fromArray(zeros({1, 300}, Dtype::boolean)));
    EXPECT_EQ(max(abs(blind)).item<float>(), 0.0f);
}

TEST(NetworkLayers, ChannelLastConvolutionsWithGroupsStridesAndDilation) {
    const mlxtest::References ref("nn.safetensors");
    // conv1d: [2, 10, 4] with [6, 3, 2], stride 2, padding 1, dilation 2, 2 groups.
    EXPECT_TRUE(allClose(conv1d(ref["x1"], ref["w1"], 2, 1, 2, 2), ref["conv1d"], 1e-5f, 1e-4f));
    // conv2d: [1, 7, 6, 4] with [6, 3, 3, 2], stride (2, 1), padding (1, 2), dilation (1, 2), 2 groups.
    const MLXArray grouped = conv2d(ref["x2"], ref["w2"], {2, 1}, {1, 2}, {1, 2}, 2);
    EXPECT_EQ(grouped.shape(), (Shape{1, 4, 6, 6}));
    EXPECT_TRUE(allClose(grouped, ref["conv2d_groups"], 1e-5f, 1e-4f));
    // numpy repeat(2, axis=3): every weight channel twice, next to itself.
    const MLXArray plainWeight = take(ref["w2"], MLXArray(std::vector<std::int32_t>{0, 0, 1, 1}, {4}), 3);
    EXPECT_TRUE(allClose(conv2d(ref["x2"], plainWeight, {1, 1}, {1, 1}), ref["conv2d_plain"], 1e-5f, 1e-4f));
    EXPECT_THROW(conv2d(ref["x2"], ref["w2"], {1, 1}, {0, 0}, {1, 1}, 1), MLXError);
    EXPECT_THROW(conv1d(ref["x1"], ref["w1"], 0), MLXError);
}
