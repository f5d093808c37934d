#include <gtest/gtest.h>

#include "Platform/CoreML/MLDictionaryFeatureProvider.hpp"
#include "TidewaterAudio/Shared/MLArrayCache.hpp"
#include "TidewaterAudio/Shared/ProgressEmitter.hpp"
#include "TidewaterAudio/Shared/ZeroCopyFeatureProvider.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using Key = MLArrayCache::Key;

const Key small{{1, 8}, MLMultiArrayDataType::float32};

TEST(MLArrayCacheTest, ReturnedArraysComeBackZeroedLastFirst) {
    MLArrayCache cache;
    auto a = cache.getArray(small.first, small.second);
    auto b = cache.getArray(small.first, small.second);
    EXPECT_NE(a.dataPointer(), b.dataPointer());
    a.setValue(3, 7.0);
    cache.returnArray(a);
    cache.returnArray(b);
    EXPECT_EQ(cache.getArray(small.first, small.second).dataPointer(), b.dataPointer());
    auto again = cache.getArray(small.first, small.second);
    EXPECT_EQ(again.dataPointer(), a.dataPointer());
    EXPECT_EQ(again.value(3), 0.0);
    EXPECT_NE(cache.getArray(small.first, small.second).dataPointer(), a.dataPointer());
}

TEST(MLArrayCacheTest, BudgetIsSharedByTheKeys) {
    MLArrayCache cache;
    const std::vector<Key> keys = {{{1, 1}, MLMultiArrayDataType::float32},
                                   {{1, 2}, MLMultiArrayDataType::float32},
                                   {{1, 3}, MLMultiArrayDataType::float32}};
    for (int round = 0; round < 40; ++round)
        for (const auto& key : keys) cache.returnArray(MLMultiArray(key.first, key.second));
    for (const auto& key : keys) EXPECT_EQ(cache.pooledCount(key), 33u);

    MLArrayCache single;
    for (int i = 0; i < 120; ++i) single.returnArray(MLMultiArray(small.first, small.second));
    EXPECT_EQ(single.pooledCount(small), 100u);
}

TEST(MLArrayCacheTest, PrewarmReplacesWhatAKeyHeld) {
    MLArrayCache cache;
    for (int i = 0; i < 8; ++i) cache.returnArray(MLMultiArray(small.first, small.second));
    cache.prewarm({small});
    EXPECT_EQ(cache.pooledCount(small), 5u);
    const Key other{{2, 2}, MLMultiArrayDataType::int32};
    cache.prewarm({small, other, {{3}, MLMultiArrayDataType::float16}});
    EXPECT_EQ(cache.pooledCount(other), 5u);
    cache.clear();
    EXPECT_EQ(cache.pooledCount(small), 0u);
}

TEST(ZeroCopyFeatureProviderTest, ChainPassesTheSameValueOn) {
    MLMultiArray array({2}, MLMultiArrayDataType::float32);
    platform::coreml::MLDictionaryFeatureProvider source(std::map<std::string, MLMultiArray>{{"out", array}});
    EXPECT_FALSE(ZeroCopyFeatureProvider::chain(source, "missing", "in"));
    auto chained = ZeroCopyFeatureProvider::chain(source, "out", "in");
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->featureNames(), std::set<std::string>{"in"});
    EXPECT_EQ(chained->featureValue("in")->multiArrayValue()->dataPointer(), array.dataPointer());
    EXPECT_FALSE(chained->featureValue("out"));
}

std::vector<double> drain(ProgressStream& stream) {
    std::vector<double> values;
    while (auto value = stream.next()) values.push_back(*value);
    return values;
}

TEST(ProgressEmitterTest, SessionsClampAndEnd) {
    ProgressEmitter emitter;
    emitter.report(0.5);
    emitter.finishSession();
    auto stream = emitter.ensureSession();
    EXPECT_EQ(emitter.ensureSession(), stream);
    emitter.report(1.7);
    emitter.report(-0.2);
    emitter.report(0.4);
    emitter.finishSession();
    emitter.finishSession();
    emitter.report(0.9);
    EXPECT_EQ(drain(*stream), (std::vector<double>{0.0, 1.0, 0.0, 0.4, 1.0}));

    auto failing = emitter.ensureSession();
    EXPECT_NE(failing, stream);
    emitter.failSession(std::make_exception_ptr(std::runtime_error("decode failed")));
    EXPECT_EQ(failing->next(), 0.0);
    EXPECT_THROW(failing->next(), std::runtime_error);
    emitter.failSession(nullptr);
    EXPECT_EQ(emitter.ensureSession()->next(), 0.0);
}

}  // namespace
}  // namespace tidewater
