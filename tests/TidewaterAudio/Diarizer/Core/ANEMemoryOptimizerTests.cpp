#include <gtest/gtest.h>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

DiarizerError::Kind kindOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DiarizerError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return DiarizerError::Kind::processingFailed;
}

TEST(ANEMemoryOptimizerTest, PooledBuffersByName) {
    ANEMemoryOptimizer optimizer;
    auto first = optimizer.getPooledBuffer("x", {1, 20}, MLMultiArrayDataType::float32);
    first.setValue(0, 3);
    EXPECT_EQ(optimizer.getPooledBuffer("x", {1, 20}, MLMultiArrayDataType::float32).dataPointer(), first.dataPointer());
    auto other = optimizer.getPooledBuffer("x", {1, 21}, MLMultiArrayDataType::float32);
    EXPECT_NE(other.dataPointer(), first.dataPointer());
    EXPECT_EQ(other.value(0), 0);
    EXPECT_EQ(other.strides()[0], 32);
    EXPECT_EQ(kindOf([&] { optimizer.getPooledBuffer("y", {-1}, MLMultiArrayDataType::float32); }),
              DiarizerError::Kind::memoryAllocationFailed);
    optimizer.clearBufferPool();
    EXPECT_NE(optimizer.getPooledBuffer("x", {1, 21}, MLMultiArrayDataType::float32).dataPointer(), other.dataPointer());
}

TEST(ANEMemoryOptimizerTest, OptimizedCopy) {
    ANEMemoryOptimizer optimizer;
    MLMultiArray padded({5}, MLMultiArrayDataType::float32, 9.0);
    optimizer.optimizedCopy({1, 2, 3}, padded, 1, true);
    MLMultiArray kept({5}, MLMultiArrayDataType::float32, 9.0);
    optimizer.optimizedCopy({1, 2, 3}, kept, 1, false);
    for (int i = 0; i < 5; ++i) {
        const double expected[] = {9, 1, 2, 3, 0};
        EXPECT_EQ(padded.value(i), expected[i]);
        EXPECT_EQ(kept.value(i), i == 4 ? 9 : expected[i]);
    }
    MLMultiArray half({5}, MLMultiArrayDataType::float16, 9.0);
    optimizer.optimizedCopy({1, 2, 3}, half, 0, true);
    EXPECT_EQ(half.value(0), 9);
    // An offset past the destination is refused instead of writing beyond it.
    for (std::int64_t offset : {6, -1})
        EXPECT_EQ(kindOf([&] { optimizer.optimizedCopy({1}, kept, offset, true); }),
                  DiarizerError::Kind::invalidArrayBounds);
    optimizer.optimizedCopy({1, 2}, kept, 5, true);
    EXPECT_EQ(kept.value(4), 9);
}

TEST(ANEMemoryOptimizerTest, ZeroCopyViewBounds) {
    ANEMemoryOptimizer optimizer;
    MLMultiArray source({256}, MLMultiArrayDataType::float32);
    auto view = optimizer.createZeroCopyView(source, {256}, 0);
    view.setValue(10, 4);
    EXPECT_EQ(source.value(10), 4);
    EXPECT_EQ(kindOf([&] { optimizer.createZeroCopyView(source, {256}, 1); }), DiarizerError::Kind::invalidArrayBounds);
}

TEST(ZeroCopyDiarizerFeatureProviderTest, ChainAndBatch) {
    MLMultiArray value({2}, MLMultiArrayDataType::float32);
    MLMultiArray extra({3}, MLMultiArrayDataType::float32);
    platform::coreml::MLDictionaryFeatureProvider source(std::map<std::string, MLMultiArray>{{"out", value}});
    auto chained = ZeroCopyDiarizerFeatureProvider::chain(
        source, "out", "in", {{"in", platform::coreml::MLFeatureValue(extra)}, {"more", platform::coreml::MLFeatureValue(extra)}});
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureValue("in")->multiArrayValue()->dataPointer(), value.dataPointer());
    EXPECT_EQ(chained->featureNames(), (std::set<std::string>{"in", "more"}));
    EXPECT_FALSE(ZeroCopyDiarizerFeatureProvider::chain(source, "missing", "in"));
    auto batch = ZeroCopyDiarizerFeatureProvider::batchProvider({value, value, value}, {extra, extra});
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0].featureNames(), (std::set<std::string>{"mask", "waveform"}));
}

}  // namespace
}  // namespace tidewater
