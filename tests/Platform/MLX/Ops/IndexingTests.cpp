#include "Platform/MLX/Ops/Indexing.hpp"

#include "Platform/MLX/MLX.hpp"
#include "tests/Platform/MLX/MLXTestSupport.hpp"

using namespace platform::mlx;
using mlxtest::allClose;

TEST(Indexing, GathersShapesAndSlicesMatchNumpy) {
    const mlxtest::References ref("indexing.safetensors");
    const MLXArray x = ref["x"];  // [3, 4, 5]
    EXPECT_TRUE(allClose(take(x, ref["rows"], 0), ref["take_rows_axis0"]));
    EXPECT_TRUE(allClose(take(x, MLXArray(std::vector<std::int32_t>{-1, 0, 4}, {3}), -1), ref["take_axis2"]));
    EXPECT_TRUE(allClose(takeAlongAxis(x, ref["along"], 1), ref["take_along_1"]));
    EXPECT_TRUE(allClose(concatenate({x, sliceAxis(x, 1, 0, 2) * 2.0}, 1), ref["concat_1"]));
    EXPECT_TRUE(allClose(stack({x, -x}, 2), ref["stack_2"]));
    EXPECT_TRUE(allClose(pad(x, {1}, {{1, 2}}, -1.0), ref["pad_1_2"]));
    EXPECT_TRUE(allClose(slice(x, {1, 0, 1}, {3, 4, 5}, {1, 2, 3}), ref["slice_step"]));
    EXPECT_TRUE(allClose(transpose(x, {2, 0, 1}), ref["transpose_201"]));
    EXPECT_TRUE(allClose(moveaxis(x, 2, 0), ref["transpose_201"]));
}

TEST(Indexing, SliceUpdateCopiesAndLeavesTheSourceAlone) {
    const MLXArray x = zeros({3, 4});
    const MLXArray updated = sliceUpdate(x, MLXArray(std::vector<float>{7, 8}, {2}), {1, 1}, {3, 4}, {1, 2});
    EXPECT_EQ(updated.toVector<float>(), (std::vector<float>{0, 0, 0, 0, 0, 7, 0, 8, 0, 7, 0, 8}));
    EXPECT_EQ(sum(x).item<float>(), 0.0f);
}

TEST(Indexing, SplitSqueezeExpandAndBroadcast) {
    const MLXArray x = reshape(arange(0, 12, 1, Dtype::float32), {2, 6});
    const std::vector<MLXArray> thirds = split(x, 3, -1);
    ASSERT_EQ(thirds.size(), 3u);
    EXPECT_EQ(thirds[2].toVector<float>(), (std::vector<float>{4, 5, 10, 11}));
    const std::vector<MLXArray> cuts = split(x, std::vector<std::int64_t>{1, 4}, 1);
    EXPECT_EQ(cuts[1].shape(), (Shape{2, 3}));
    EXPECT_EQ(expandDims(x, {0, -1}).shape(), (Shape{1, 2, 6, 1}));
    EXPECT_EQ(squeeze(expandDims(x, {0, -1})).shape(), (Shape{2, 6}));
    EXPECT_EQ(flatten(reshape(x, {2, 3, 2}), 1).shape(), (Shape{2, 6}));
    EXPECT_EQ(broadcastTo(MLXArray(std::vector<float>{1, 2}, {2, 1}), {3, 2, 4}).toVector<float>()[4], 2.0f);
    EXPECT_THROW(squeeze(x, {0}), MLXError);
    EXPECT_THROW(split(x, 4, 1), MLXError);
    EXPECT_THROW(take(x, MLXArray(std::vector<std::int32_t>{2}, {1}), 0), MLXError);
    EXPECT_THROW(concatenate({x, zeros({3, 5})}, 0), MLXError);
}

// A cache grown one position at a time: each step equals concatenate, the
// longest array grows in the buffer it has, and every earlier array keeps
// its values, also when a second continuation branches off an earlier one.
TEST(Indexing, AppendAlongGrowsInPlaceAndLeavesEarlierArraysAlone) {
    random::seed(3);
    const MLXArray base = random::uniform(-1, 1, {1, 2, 3, 4});
    const auto position = [] { return random::uniform(-1, 1, {1, 2, 1, 4}); };
    const MLXArray t1 = position(), t2 = position(), t3 = position();
    const MLXArray a1 = appendAlong(base, t1, 2);
    const MLXArray a2 = appendAlong(a1, t2, 2);
    EXPECT_EQ(a2.storage(), a1.storage());
    const MLXArray branch = appendAlong(a1, t3, -2);
    EXPECT_NE(branch.storage(), a1.storage());
    EXPECT_EQ(a1.toVector<float>(), concatenate({base, t1}, 2).toVector<float>());
    EXPECT_EQ(a2.toVector<float>(), concatenate({base, t1, t2}, 2).toVector<float>());
    EXPECT_EQ(branch.toVector<float>(), concatenate({base, t1, t3}, 2).toVector<float>());
    MLXArray grown = base;
    std::vector<MLXArray> parts{base};
    for (int i = 0; i < 300; ++i) {
        parts.push_back(position());
        grown = appendAlong(grown, parts.back(), 2);
    }
    EXPECT_EQ(grown.toVector<float>(), concatenate(parts, 2).toVector<float>());
    const MLXArray promoted = appendAlong(base.astype(Dtype::bfloat16), t1, 2);
    EXPECT_EQ(promoted.dtype(), Dtype::float32);
    EXPECT_TRUE(allClose(promoted, concatenate({base.astype(Dtype::bfloat16), t1}, 2)));
    EXPECT_THROW(appendAlong(base, zeros({1, 3, 1, 4}), 2), MLXError);
}
